#pragma once

#include "ZeRuleGridObject.h"

#include <QGraphicsItemGroup>

// The millimetre grid laid over a calibrated image: a group of
// ZeRuleGridLine items, child of the image.
class ZeRuleGrid : public ZeRuleGridObject, public QGraphicsItemGroup
{
    Q_OBJECT

public:
    ZeRuleGrid(int number, QGraphicsItem* parent = nullptr);
};
