#pragma once

#include <QGraphicsLineItem>
#include <QPen>

// A line of a ruler: the given pen, one pixel wide and cosmetic.
class ZeRuleBase : public QGraphicsLineItem
{
public:
    explicit ZeRuleBase(QPen pen, QGraphicsItem* parent = nullptr);

    // QGraphicsLineItem's own bounds, kept until the line or the pen
    // changes: for a pen of some width Qt strokes the line's path for every
    // call, and each paint of a view asks it of every tick of every ruler.
    QRectF boundingRect() const override;

private:
    mutable QLineF m_boundedLine;
    mutable QPen m_boundedPen;
    mutable QRectF m_bounds;
    mutable bool m_hasBounds = false;
};

// The long line of a ruler.
class ZeRuleBaseLine : public ZeRuleBase
{
public:
    explicit ZeRuleBaseLine(QPen pen, QGraphicsItem* parent = nullptr) : ZeRuleBase(pen, parent) {}
};

// One tick of a ruler.
class ZeRuleInternalLine : public ZeRuleBase
{
public:
    explicit ZeRuleInternalLine(QPen pen, QGraphicsItem* parent = nullptr) : ZeRuleBase(pen, parent) {}
};
