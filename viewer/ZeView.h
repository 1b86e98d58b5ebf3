#pragma once

#include "ZeReferenceCounting.h"

#include <QGraphicsView>
#include <QTimer>

class ZeBoxHost;
class ZeGridBoxItem;

// The view of one grid box. The wheel becomes scrollEvent (the view itself
// never scrolls), keys are filtered while a text annotation is typed, and a
// burst of viewport resizes ends in one resizeView() 50 ms after the last.
class ZeView : public QGraphicsView, public ZeReferenceCounting
{
    Q_OBJECT

public:
    // `viewport` (may be null) becomes the view's viewport; the view owns it.
    ZeView(QGraphicsScene* scene, ZeBoxHost* window, ZeGridBoxItem* box, QWidget* viewport,
           QWidget* parent = nullptr);

    static constexpr int ResizeDelayMs = 50;
    // A resize is waiting for its resizeView(): the box will build its page again.
    bool resizePending() const { return resizeTimer.isActive(); }

signals:
    void scrollDownEvent();
    void scrollUpEvent();
    void resizeView();
    void scrollEvent(int delta);

public slots:
    void resizeSlot();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer resizeTimer;
    ZeBoxHost* window;
    int lastWidth = -1;
    int lastHeight = -1;
    ZeGridBoxItem* box;
};
