/*
 * Passes the number to ZeRuleGridObject and the parent to the item group.
 */
#include "ZeRuleGrid.h"

ZeRuleGrid::ZeRuleGrid(int number, QGraphicsItem* parent)
    : ZeRuleGridObject(number), QGraphicsItemGroup(parent)
{
}
