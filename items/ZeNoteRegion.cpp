/*
 * Sets up a rectangle without outline that cannot be selected or dragged; its lifetime follows the
 * graphics parent, as no QObject parent is set.
 */
#include "ZeNoteRegion.h"

#include <QPen>

ZeNoteRegion::ZeNoteRegion(const QRectF& rect, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsRectItem(rect, parent)
{
    setFlag(QGraphicsItem::ItemIsSelectable, false);
    setFlag(QGraphicsItem::ItemIsMovable, false);
    setPen(Qt::NoPen);
}
