/*
 * Passes its arguments to the base class and adds nothing.
 */
#include "ZeAnnotationFixedText.h"

ZeAnnotationFixedText::ZeAnnotationFixedText(int position, QGraphicsItem* parent)
    : ZeAnnotationText(position, parent)
{
}
