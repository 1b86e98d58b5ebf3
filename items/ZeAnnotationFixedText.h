#pragma once

#include "ZeAnnotationText.h"

// An orientation marker at an edge of an image. It behaves like any
// annotation text; the cells tell the markers apart by this class.
class ZeAnnotationFixedText : public ZeAnnotationText
{
    Q_OBJECT

public:
    explicit ZeAnnotationFixedText(int position, QGraphicsItem* parent = nullptr);
};
