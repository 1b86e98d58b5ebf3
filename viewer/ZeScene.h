#pragma once

#include <QGraphicsScene>
#include <QPointF>

class QGraphicsSceneMouseEvent;

// The scene of one grid box. Mouse events become signals for the box's tool
// handlers; mouse moves never reach the items (the box does all dragging).
class ZeScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit ZeScene(const QRectF& sceneRect, QObject* parent = nullptr);

signals:
    void scrollDownEvent();
    void scrollUpEvent();
    void doubleSelectItem(QPointF position);
    void mouseMove(QPointF position);
    void mousePressed(QGraphicsSceneMouseEvent* event);
    void mouseMoved(QGraphicsSceneMouseEvent* event);
    void mouseReleased(QGraphicsSceneMouseEvent* event);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
};
