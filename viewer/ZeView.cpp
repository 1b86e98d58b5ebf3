#include "ZeView.h"

#include "ZeBoxHost.h"
#include "ZeGridBoxItem.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QWheelEvent>

ZeView::ZeView(QGraphicsScene* scene, ZeBoxHost* window, ZeGridBoxItem* box, QWidget* viewport,
               QWidget* parent)
    : QGraphicsView(scene, parent), window(window), box(box)
{
    if (viewport)
        setViewport(viewport);
    // The tools follow the pointer without a button held (the value probe,
    // the line of a distance between its two clicks), whatever the scene
    // holds: Qt tracks the mouse on its own only while an item takes hover
    // events, such as an overlay text.
    this->viewport()->setMouseTracking(true);
    setViewportUpdateMode(QGraphicsView::SmartViewportUpdate);
    setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, true);
    setRenderHint(QPainter::SmoothPixmapTransform, false);
    // No high-quality antialiasing; the default pen is non-cosmetic in Qt 5.
    setRenderHint(QPainter::Antialiasing, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (scene)
        resize(int(scene->sceneRect().width()), int(scene->sceneRect().height()));
    setCacheMode(QGraphicsView::CacheBackground);
    setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resizeTimer.setSingleShot(true);
    connect(&resizeTimer, &QTimer::timeout, this, &ZeView::resizeSlot);
}

void ZeView::resizeSlot()
{
    resizeTimer.stop();
    emit resizeView();
}

void ZeView::wheelEvent(QWheelEvent* event)
{
    event->ignore();
    emit scrollEvent(event->angleDelta().y());
}

void ZeView::keyPressEvent(QKeyEvent* event)
{
    if (!window) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (window->currentAction() != ZeBoxHost::TextTool || !box) {
        event->ignore();
        return;
    }
    if (!box->editedTextItem()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->accept();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

void ZeView::moveEvent(QMoveEvent* event)
{
    QGraphicsView::moveEvent(event);
    viewport()->update();
}

void ZeView::resizeEvent(QResizeEvent* event)
{
    if (event->size() == size()) {
        event->ignore();
        return;
    }
    resizeTimer.stop();
    lastWidth = event->size().width();
    lastHeight = event->size().height();
    resizeTimer.start(ResizeDelayMs);
    QGraphicsView::resizeEvent(event);
    viewport()->update();
}
