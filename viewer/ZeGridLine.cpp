#include "ZeGridLine.h"

#include <QPen>

ZeGridLine::ZeGridLine(const QRectF& rect, QGraphicsItem* parent) : QGraphicsRectItem(rect, parent)
{
    // A frame that draws nothing: the box gives it its place.
    setPen(QPen(QBrush(Qt::transparent), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    setBrush(Qt::NoBrush);
    setAcceptedMouseButtons(Qt::NoButton);
}
