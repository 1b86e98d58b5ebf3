#include "ZeSelectionCell.h"

ZeSelectionCell::ZeSelectionCell(const QPolygonF& ring, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsPolygonItem(ring, parent)
{
}

QPolygonF ZeSelectionCell::ring(const QRectF& outer, double thickness)
{
    const QRectF inner = outer.adjusted(thickness, thickness, -thickness, -thickness);
    if (!inner.isValid() || inner.isEmpty())
        return QPolygonF(outer);
    return QPolygonF(outer).subtracted(QPolygonF(inner));
}
