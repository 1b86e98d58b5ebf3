#pragma once

#include <QGraphicsLineItem>
#include <QPen>

// A line of a ruler: the given pen, one pixel wide and cosmetic.
class ZeRuleBase : public QGraphicsLineItem
{
public:
    explicit ZeRuleBase(QPen pen, QGraphicsItem* parent = nullptr);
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
