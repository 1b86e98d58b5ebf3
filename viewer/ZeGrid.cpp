/*
 * Sets up an item group that leaves events to its children.
 */
#include "ZeGrid.h"

ZeGrid::ZeGrid(QGraphicsItem* parentItem, QObject* parent) : QObject(parent), QGraphicsItemGroup(parentItem)
{
    setHandlesChildEvents(false);
}
