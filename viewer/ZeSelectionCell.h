#pragma once

#include <QGraphicsPolygonItem>
#include <QObject>

// The frame drawn around the current image's cell: a ring lying in the gap
// between the cell and its neighbours.
class ZeSelectionCell : public QObject, public QGraphicsPolygonItem
{
    Q_OBJECT

public:
    explicit ZeSelectionCell(const QPolygonF& ring, QGraphicsItem* parent = nullptr);

    // The rectangle `outer` minus the same rectangle shrunk by `thickness` on
    // every side.
    static QPolygonF ring(const QRectF& outer, double thickness);
    // The ring's outer rectangle, in the item's coordinates.
    QRectF outerRect() const { return polygon().boundingRect(); }
};
