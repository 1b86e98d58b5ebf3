#include "ZeTextItem.h"

ZeTextItem::ZeTextItem(QGraphicsItem* parent) : QGraphicsTextItem(parent) {}
