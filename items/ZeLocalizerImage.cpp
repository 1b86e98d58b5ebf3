#include "ZeLocalizerImage.h"

ZeLocalizerImage::ZeLocalizerImage(QGraphicsItem* parent) : QGraphicsObject(parent) {}

QRectF ZeLocalizerImage::boundingRect() const
{
    return QRectF();
}

void ZeLocalizerImage::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
