#pragma once

#include "ZeRuleGridObject.h"

#include "ZeRuleBase.h"

#include <QPen>

class ZeDicomImage;
class ZeGridItem;

// One line of the rule grid, made with the image as its parent: vertical
// lines run from (x, 0) to (x, 200), horizontal ones from (0, y) to (200, y),
// in the image's coordinates. The pen is one pixel wide and cosmetic; the
// index is the line's distance from the image centre in steps of 2.5 mm.
class ZeRuleGridLine : public ZeRuleGridObject, public ZeRuleBase
{
    Q_OBJECT

public:
    ZeRuleGridLine(int number, QPen pen, ZeGridItem* cell, bool vertical, QGraphicsItem* parent = nullptr);

    bool isVertical() const { return m_vertical; }
    ZeDicomImage* image() const { return m_image; }
    ZeGridItem* cell() const { return m_cell; }

    // From the line's first point to its second.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    ZeDicomImage* m_image = nullptr;
    ZeGridItem* m_cell = nullptr;
    bool m_vertical = true;
};
