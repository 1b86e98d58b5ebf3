/*
 * Builds a fixed, unselectable rectangle whose outline is switched by swapping its pen between a
 * dotted and a transparent one.
 */
#include "ZeMeasureRegion.h"

#include <QPen>

ZeMeasureRegion::ZeMeasureRegion(const QRectF& rect, const QColor& colour, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsRectItem(rect, parent), m_colour(colour)
{
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemIsMovable, false);
    // Replaces the default visible pen, so a new region starts without an outline.
    setHighlighted(false);
}

void ZeMeasureRegion::setHighlighted(bool on)
{
    m_highlighted = on;
    if (on) {
        QPen pen(m_colour, 2, Qt::DotLine, Qt::RoundCap);
        pen.setCosmetic(true);
        setPen(pen);
    } else {
        QPen pen(Qt::transparent, 0);
        setPen(pen);
    }
    update();
}
