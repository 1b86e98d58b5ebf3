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
    // The outer rectangle clockwise, then the inner one the other way round,
    // joined at their top-left corners: the inside is a hole under either
    // fill rule.
    QPolygonF ring;
    ring << outer.topLeft() << outer.topRight() << outer.bottomRight() << outer.bottomLeft() << outer.topLeft()
         << inner.topLeft() << inner.bottomLeft() << inner.bottomRight() << inner.topRight() << inner.topLeft()
         << outer.topLeft();
    return ring;
}
