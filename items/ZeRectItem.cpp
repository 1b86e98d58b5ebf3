/*
 * Fills a rectangle without an outline; setColor keeps the stored fill and the item's brush in
 * step and returns early when the colour is unchanged.
 */
#include "ZeRectItem.h"

#include <QBrush>
#include <QPen>

ZeRectItem::ZeRectItem(const QRectF& rect, const QFont& font, const QColor& annotationColour,
                       const QColor& fill, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent), m_font(font), m_annotationColour(annotationColour), m_fill(fill)
{
    setBrush(QBrush(m_fill));
    setPen(Qt::NoPen);
}

void ZeRectItem::setColor(const QColor& colour)
{
    if (colour == m_fill)
        return;
    m_fill = colour;
    setBrush(QBrush(m_fill));
    update();
}
