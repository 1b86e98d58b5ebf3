/*
 * Adds a show-text flag to the box number kept by the base.
 */
#include "ZeButton.h"

ZeButton::ZeButton(int boxNumber, bool showText) : ZeBoxObject(boxNumber), m_showText(showText) {}

ZeButton::~ZeButton() = default;
