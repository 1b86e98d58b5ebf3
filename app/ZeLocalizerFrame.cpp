/*
 * Makes a frame that layouts may stretch but not shrink below its size hint.
 */
#include "ZeLocalizerFrame.h"

ZeLocalizerFrame::ZeLocalizerFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags)
{
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}
