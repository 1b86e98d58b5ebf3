#pragma once

#include <QString>

// The pieces the style sheets of the button family are built from.
namespace ZeButtonStyles {

// "QToolButton {border: 1px solid #8f8f91;"
QString buttonBorder();
// The light gradient that closes the button's block.
QString buttonGradient();
// The darker gradient of a pressed button.
QString pressedGradient();
// The gradient of a checked button, led by a blank.
QString checkedGradient();
// The menu arrow moved `offset` pixels out of sight.
QString hiddenMenuIndicator(int offset);

} // namespace ZeButtonStyles
