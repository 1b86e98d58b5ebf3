/*
 * Configures three kinds of tool button: size, icon, style and, for the first two, a style sheet.
 * ZeToolButton and ZeListButton put their sheet together in updateStyleSheet() from shared
 * fragments and a font fragment for the owner window; the text is built at the call, so later
 * changes to those inputs need another call. setCompact() changes the width that minimumSizeHint()
 * reports and has the layout ask again.
 */
#include "ZeToolButton.h"

#include "ZeButtonStyles.h"
#include "ZeScreenFont.h"

#include <QAction>

namespace {
// Serves both as the fixed side of a button without text and as the minimum width of a compact
// one.
constexpr int IconOnlySide = 40;
constexpr int IconSide = 24;
constexpr int MinimumSide = 55;
constexpr int PrintPreviewSide = 32;
} // namespace

ZeToolButton::ZeToolButton(QWidget* ownerWindow, bool showText, const QString& text, const QIcon& icon,
                           QWidget* parent, int boxNumber)
    : QToolButton(parent), ZeButton(boxNumber, showText), m_ownerWindow(ownerWindow)
{
    if (showText) {
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        setText(text);
    } else {
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        setFixedSize(IconOnlySide, IconOnlySide);
    }
    setIcon(icon);
    setIconSize(QSize(IconSide, IconSide));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    // Named with its class because virtual calls in a constructor do not reach a derived class's
    // override.
    ZeToolButton::updateStyleSheet();
}

// Compact narrows the width from 55 to 40 and leaves the height at 55. Under the Minimum size
// policy a layout takes the larger of this and sizeHint(), so a wide text can still keep the
// button wider.
QSize ZeToolButton::minimumSizeHint() const
{
    return QSize(m_compact ? IconOnlySide : MinimumSide, MinimumSide);
}

void ZeToolButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    // Without this the layout would go on using the size hint it has cached.
    updateGeometry();
}

void ZeToolButton::updateStyleSheet()
{
    using namespace ZeButtonStyles;
    setStyleSheet(buttonBorder() + ZeScreenFont::fragment(m_ownerWindow) + buttonGradient() + pressedGradient() + checkedGradient() +
                  hiddenMenuIndicator(100));
}

ZeListButton::ZeListButton(QWidget* ownerWindow, bool showText, const QIcon& icon, const QString& text,
                           QWidget* parent)
    : QToolButton(parent), ZeButton(0, showText), m_ownerWindow(ownerWindow)
{
    if (showText)
        setText(text);
    else
        setFixedSize(IconOnlySide, IconOnlySide);
    setIcon(icon);
    setIconSize(QSize(IconSide, IconSide));
    // The popupMode="1" selector in updateStyleSheet() matches this mode; with another mode the
    // padding beside the arrow would be lost.
    setPopupMode(QToolButton::MenuButtonPopup);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setCheckable(true);
    setChecked(false);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    ZeListButton::updateStyleSheet();
}

QSize ZeListButton::minimumSizeHint() const
{
    return QSize(m_compact ? IconOnlySide : MinimumSide, MinimumSide);
}

void ZeListButton::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
}

void ZeListButton::updateStyleSheet()
{
    using namespace ZeButtonStyles;
    // One number sets both the right padding and the width of the menu part, so that the contents
    // stay clear of the arrow.
    const QString w = QString::number(m_showText ? 16 : 10);
    // The first rule is opened here and left open for the font and gradient fragments, while the
    // next literal starts a new selector, so the order of the pieces matters.
    const QString sheet =
        QStringLiteral("QToolButton { border: 1px solid #8f8f91;") + ZeScreenFont::fragment(m_ownerWindow) +
        buttonGradient() + QStringLiteral("QToolButton[popupMode=\"1\"] { padding-right: ") + w +
        QStringLiteral("px; }") + pressedGradient() + checkedGradient().mid(1) +
        QStringLiteral("QToolButton::menu-button {border: 1px solid gray;width: ") + w +
        QStringLiteral("px;}QToolButton::menu-arrow{subcontrol-position: center bottom;}");
    setBaseStyleSheet(sheet);
    setStyleSheet(sheet);
}

void ZeListButton::setCurrentAction(QAction* action)
{
    // Just records the action: the button's icon, text and default action stay as they are.
    m_currentAction = action;
}

QAction* ZeListButton::currentAction() const
{
    return m_currentAction;
}

ZePrintPreviewToolButton::ZePrintPreviewToolButton(QWidget* parent) : QToolButton(parent)
{
    setIconSize(QSize(IconSide, IconSide));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
}

QSize ZePrintPreviewToolButton::sizeHint() const
{
    // A fixed hint, whatever the style would compute: the 24-pixel icon with 4 pixels on each
    // side.
    return QSize(PrintPreviewSide, PrintPreviewSide);
}
