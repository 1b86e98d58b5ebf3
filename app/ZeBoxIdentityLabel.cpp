/*
 * A label that derives its bold font from the owner window and applies it with a borderless style
 * sheet. Both constructors style the label at once, and updateStyleSheet() can be called again
 * later.
 */
#include "ZeBoxIdentityLabel.h"

#include "ZeScreenFont.h"

namespace {
constexpr int DefaultPixelSize = 12;
}

ZeBoxIdentityLabel::ZeBoxIdentityLabel(QWidget* ownerWindow, const QString& text, QWidget* parent,
                                       Qt::WindowFlags flags)
    : QLabel(text, parent, flags), m_ownerWindow(ownerWindow)
{
    // During construction this class's version runs, so a subclass with its own style has to apply
    // it in its own constructor.
    ZeBoxIdentityLabel::updateStyleSheet();
}

ZeBoxIdentityLabel::ZeBoxIdentityLabel(QWidget* ownerWindow, QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_ownerWindow(ownerWindow)
{
    ZeBoxIdentityLabel::updateStyleSheet();
}

QFont ZeBoxIdentityLabel::identityFont() const
{
    QFont font;
    font.setPixelSize(ZeScreenFont::pixelSize(m_ownerWindow, DefaultPixelSize));
    font.setWeight(QFont::Bold);
    return font;
}

void ZeBoxIdentityLabel::updateStyleSheet()
{
    setFont(identityFont());
    setStyleSheet(QStringLiteral("QLabel { border: 0px solid transparent; } "));
}
