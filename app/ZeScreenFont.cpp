/*
 * Derives font settings from the screen of a widget's owner window. The other two lookups build on
 * size() and treat 0 or less as no size: fragment() then returns an empty text and pixelSize() the
 * fallback.
 */
#include "ZeScreenFont.h"

#include "ZeDialogs.h"
#include "ZeSetup.h"

namespace {
// The static inside the function is built on first use, so the source exists however early it is
// asked for.
ZeScreenFont::ScreenSizeSource& sizeSource()
{
    static ZeScreenFont::ScreenSizeSource source;
    return source;
}
} // namespace

void ZeScreenFont::setScreenSizeSource(ScreenSizeSource source)
{
    sizeSource() = std::move(source);
}

ZeScreenFont::ScreenSizeSource ZeScreenFont::screenSizeSource()
{
    return sizeSource();
}

int ZeScreenFont::size(const QWidget* owner)
{
    const ZeDialogs* window = ZeDialogs::of(owner);
    if (!window)
        return -1;
    return ZeSetup::screenFontSize(window->windowScreenNumber());
}

QString ZeScreenFont::fragment(const QWidget* owner)
{
    const int n = size(owner);
    if (n <= 0)
        return QString();
    return QStringLiteral(" font-size: ") + QString::number(n) + QStringLiteral("px; ");
}

int ZeScreenFont::pixelSize(const QWidget* owner, int fallback)
{
    const int n = size(owner);
    return n > 0 ? n : fallback;
}
