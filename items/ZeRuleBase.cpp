#include "ZeRuleBase.h"

ZeRuleBase::ZeRuleBase(QPen pen, QGraphicsItem* parent) : QGraphicsLineItem(parent)
{
    pen.setWidth(1);
    pen.setCosmetic(true);
    setPen(pen);
}
