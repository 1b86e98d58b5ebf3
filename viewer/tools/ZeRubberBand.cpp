/*
 * Draws a dotted rectangle that clears its holder's pointer when it dies. Discarding it clears
 * that pointer first, detaches the band and takes it out of its scene before the delete.
 */
#include "ZeRubberBand.h"

#include <QBrush>
#include <QGraphicsScene>
#include <QPen>

ZeRubberBand::ZeRubberBand(QPointF scenePos, ZeRubberBand** holder)
    : QGraphicsRectItem(scenePos.x(), scenePos.y(), 1.0, 1.0), m_holder(holder)
{
    QPen pen(QBrush(Qt::gray, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setStyle(Qt::DotLine);
    setPen(pen);
}

ZeRubberBand::~ZeRubberBand()
{
    // A holder that already points at another band is left as it is.
    if (m_holder && *m_holder == this)
        *m_holder = nullptr;
}

void ZeRubberBand::stretchTo(QPointF scenePos)
{
    const QRectF r = rect();
    setRect(r.left(), r.top(), scenePos.x() - r.left(), scenePos.y() - r.top());
}

void discardRubberBand(ZeRubberBand** band)
{
    ZeRubberBand* item = *band;
    *band = nullptr;
    if (!item)
        return;
    item->release();
    if (QGraphicsScene* scene = item->scene())
        scene->removeItem(item);
    delete item;
}
