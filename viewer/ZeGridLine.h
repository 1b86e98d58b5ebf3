#pragma once

#include <QGraphicsRectItem>

// The outline of one cell (or of the whole scene) in a box's grid group.
class ZeGridLine : public QGraphicsRectItem
{
public:
    explicit ZeGridLine(const QRectF& rect, QGraphicsItem* parent = nullptr);
};
