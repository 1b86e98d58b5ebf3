/*
 * Switches a frame between a yellow and a transparent style; both keep a 2 pixel border, so the
 * content does not shift.
 */
#include "ZeBoxIdentityFrame.h"

ZeBoxIdentityFrame::ZeBoxIdentityFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {}

void ZeBoxIdentityFrame::setHighlighted(bool highlighted)
{
    setStyleSheet(
        highlighted
            ? QStringLiteral("QFrame { border: 2px solid #FFCC00; background-color: #fff79e;} ")
            : QStringLiteral("QFrame { border: 2px solid transparent; background-color: transparent;} "));
}
