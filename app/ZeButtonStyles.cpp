/*
 * Supplies style sheet fragments that callers join into one text. buttonBorder() leaves its block
 * open and buttonGradient() closes it, so they are used as a pair, with further properties between
 * them; the other pieces are complete rules.
 */
#include "ZeButtonStyles.h"

namespace ZeButtonStyles {

QString buttonBorder()
{
    return QStringLiteral("QToolButton {border: 1px solid #8f8f91;");
}

QString buttonGradient()
{
    return QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
                          "stop: 0 #f6f7fa, stop: 1 #dadbde);}");
}

QString pressedGradient()
{
    return QStringLiteral("QToolButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
                          "stop: 0 #dadbde, stop: 1 #f6f7fa);}");
}

QString checkedGradient()
{
    return QStringLiteral(" QToolButton:checked {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
                          "stop: 0 #969799, stop: 1 #b2b3b5);}");
}

QString hiddenMenuIndicator(int offset)
{
    // The single arg() fills both places: 50 gives "top:-50px; left:-50px".
    return QStringLiteral("QToolButton::menu-indicator{top:-%1px; left:-%1px;}").arg(offset);
}

} // namespace ZeButtonStyles
