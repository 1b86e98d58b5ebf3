#include "ZeAnnotationText.h"

ZeAnnotationText::ZeAnnotationText(int position, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), m_position(position)
{
    setDefaultTextColor(Qt::white);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setZValue(ZeOverlayZ);
}
