#include "ZeGrid.h"

ZeGrid::ZeGrid(QGraphicsItem* parent) : QGraphicsItemGroup(parent)
{
    setHandlesChildEvents(false);
}
