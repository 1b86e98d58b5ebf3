/*
 * Turns the scene's mouse events into signals, emitted before the base class handles a press,
 * release or double click, so directly connected handlers run first.
 */
#include "ZeScene.h"

#include <QGraphicsSceneMouseEvent>

ZeScene::ZeScene(const QRectF& sceneRect, QObject* parent) : QGraphicsScene(sceneRect, parent) {}

void ZeScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    emit mousePressed(event);
    QGraphicsScene::mousePressEvent(event);
}

void ZeScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    emit mouseMoved(event);
}

void ZeScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    emit mouseReleased(event);
    QGraphicsScene::mouseReleaseEvent(event);
}

void ZeScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->scenePos();
    const QRectF r = sceneRect();
    // The edges count as inside: in a 200 x 100 scene (200, 100) is reported, (201, 100) is not.
    if (p.x() >= 0 && p.y() >= 0 && p.x() <= r.width() && p.y() <= r.height())
        emit doubleSelectItem(p);
    QGraphicsScene::mouseDoubleClickEvent(event);
}
