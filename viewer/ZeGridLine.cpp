#include "ZeGridLine.h"

#include <QPen>

ZeGridLine::ZeGridLine(const QRectF& rect, QGraphicsItem* parent) : QGraphicsRectItem(rect, parent)
{
    setPen(Qt::NoPen);
    setBrush(Qt::NoBrush);
    setAcceptedMouseButtons(Qt::NoButton);
}
