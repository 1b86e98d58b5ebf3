#include "ZeRuleGridLine.h"

#include "ZeDicomImage.h"
#include "ZeGridItem.h"

#include <QPainter>

ZeRuleGridLine::ZeRuleGridLine(int number, QPen pen, ZeGridItem* cell, bool vertical, QGraphicsItem* parent)
    : ZeRuleGridObject(number), ZeRuleBase(pen, parent), m_cell(cell), m_vertical(vertical)
{
    // The image it hangs under, and that image's cell when it has one.
    m_image = dynamic_cast<ZeDicomImage*>(parent);
    if (m_image) {
        if (auto* imageCell = dynamic_cast<ZeGridItem*>(m_image->parentItem()))
            m_cell = imageCell;
    }
    pen.setWidth(1);
    pen.setCosmetic(true);
    setPen(pen);
}

QRectF ZeRuleGridLine::boundingRect() const
{
    return QRectF(line().p1(), line().p2()).normalized();
}

void ZeRuleGridLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_image || !m_cell)
        return;
    // The segment runs 200 units along the line's direction, keeping its place across.
    const QLineF segment = m_vertical ? QLineF(line().x1(), 0.0, line().x1(), 200.0)
                                      : QLineF(0.0, line().y1(), 200.0, line().y1());
    if (segment != line())
        setLine(segment);
    QPen cosmetic(pen().color(), 1);
    cosmetic.setCosmetic(true);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(cosmetic);
    painter->drawLine(line());
}
