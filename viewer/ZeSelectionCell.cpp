#include "ZeSelectionCell.h"

#include <QPen>

ZeSelectionCell::ZeSelectionCell(const QRectF& rect, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsRectItem(rect, parent)
{
    setBrush(Qt::NoBrush);
}
