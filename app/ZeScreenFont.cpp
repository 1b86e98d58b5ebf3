#include "ZeScreenFont.h"

#include "ZeDialogs.h"
#include "ZeSetup.h"

namespace {
// The font size that ZeSetup::screenFontSize gives a large screen.
constexpr int LargeScreenFontSize = 20;

ZeScreenFont::ScreenSizeSource& screenSizeSource()
{
    static ZeScreenFont::ScreenSizeSource source;
    return source;
}
} // namespace

void ZeScreenFont::setScreenSizeSource(ScreenSizeSource source)
{
    screenSizeSource() = std::move(source);
}

int ZeScreenFont::size(const QWidget* owner)
{
    const ZeDialogs* window = ZeDialogs::of(owner);
    if (!window)
        return -1;
    const int screen = window->windowScreenNumber();
    if (const ScreenSizeSource& source = screenSizeSource()) {
        const QSize area = source(screen);
        return ZeSetup::isLargeScreenArea(area.width(), area.height()) ? LargeScreenFontSize : -1;
    }
    return ZeSetup::screenFontSize(screen);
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
