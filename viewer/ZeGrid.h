#pragma once

#include <QGraphicsItemGroup>
#include <QObject>

// The group of the grid lines of a box's page; a child of the base item.
class ZeGrid : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT

public:
    explicit ZeGrid(QGraphicsItem* parentItem = nullptr, QObject* parent = nullptr);
};
