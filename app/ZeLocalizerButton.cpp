/*
 * Joins shared style fragments and the owner window's font size into the button's style sheet. The
 * size is read at the call, so updateStyleSheet() has to run again after it changes.
 */
#include "ZeLocalizerButton.h"

#include "ZeButtonStyles.h"
#include "ZeScreenFont.h"

ZeLocalizerButton::ZeLocalizerButton(QWidget* ownerWindow, bool showText, QWidget* parent)
    : QToolButton(parent), ZeButton(0, showText), m_ownerWindow(ownerWindow)
{
    if (showText)
        setText(tr("Choose localizer"));
    setToolTip(tr("Choose the image to set as localizer"));
    // A constructor never reaches a subclass's override, and the qualified name makes that plain.
    ZeLocalizerButton::updateStyleSheet();
}

QSize ZeLocalizerButton::minimumSizeHint() const
{
    return QSize(50, 30);
}

void ZeLocalizerButton::updateStyleSheet()
{
    using namespace ZeButtonStyles;
    setStyleSheet(buttonBorder() + ZeScreenFont::fragment(m_ownerWindow) + buttonGradient() + pressedGradient() +
                  checkedGradient() + hiddenMenuIndicator(100));
}
