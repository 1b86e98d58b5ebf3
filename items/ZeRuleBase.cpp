/*
 * Forces the given pen to a cosmetic width of 1 and caches the bounds, recomputing them when the
 * line or pen differs from the cached pair.
 */
#include "ZeRuleBase.h"

ZeRuleBase::ZeRuleBase(QPen pen, QGraphicsItem* parent) : QGraphicsLineItem(parent)
{
    pen.setWidth(1);
    pen.setCosmetic(true);
    setPen(pen);
}

QRectF ZeRuleBase::boundingRect() const
{
    const QLineF now = line();
    const QPen drawn = pen();
    if (!m_hasBounds || now != m_boundedLine || drawn != m_boundedPen) {
        m_bounds = QGraphicsLineItem::boundingRect();
        m_boundedLine = now;
        m_boundedPen = drawn;
        m_hasBounds = true;
    }
    return m_bounds;
}
