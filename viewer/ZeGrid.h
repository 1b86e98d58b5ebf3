#pragma once

#include <QGraphicsItemGroup>

// The group of the grid lines of a box's scene; a child of the base item.
class ZeGrid : public QGraphicsItemGroup
{
public:
    explicit ZeGrid(QGraphicsItem* parent = nullptr);
};
