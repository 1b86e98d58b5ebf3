#include "ZeMeasure.h"

ZeMeasure::ZeMeasure(QGraphicsItem* parent) : QGraphicsItemGroup(parent) {}
