/*
 * Drags the current image by the pointer's steps in scene coordinates. The press arms the drag and
 * works out where the image would sit centred in its cell, the moves add each step to its
 * position, and the release hands the box the distance from centred.
 */
#include "ZeMoveImageTool.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeToolContext.h"
#include "ZeView.h"

#include <QGraphicsSceneMouseEvent>

namespace {

// Leaves the cursor alone when the view already shows the shape, as this runs on every move.
void showHand(ZeGridBoxItem* box, Qt::CursorShape shape)
{
    if (box->view() && box->view()->cursor().shape() == shape)
        return;
    box->changeCursor(QCursor(shape));
}

} // namespace

void ZeMoveImageTool::press(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!box || !image)
        return;
    box->changeCursor(QCursor(Qt::ClosedHandCursor));
    m_active = true;
    const QRectF cell = box->getGridItem(image) ? box->getGridItem(image)->boundingRect() : QRectF();
    const QRectF shown = image->boundingRect();
    // A 400 by 300 cell with a 200 by 100 image gives (100, 100).
    m_centred = QPointF(cell.width() / 2 - shown.width() / 2, cell.height() / 2 - shown.height() / 2);
}

void ZeMoveImageTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!event || !m_active || !box || !image)
        return;
    showHand(box, Qt::ClosedHandCursor);
    image->moveBy(event->scenePos().x() - event->lastScenePos().x(),
                  event->scenePos().y() - event->lastScenePos().y());
    image->update();
}

void ZeMoveImageTool::release(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!m_active || !box || !image)
        return;
    showHand(box, Qt::OpenHandCursor);
    // Centred minus actual: centred at (100, 100) and left at (130, 90) records (-30, 10).
    box->recordImageMove(m_centred - image->pos(), box->currentCellSize());
    m_active = false;
}

void ZeMoveImageTool::reset()
{
    m_active = false;
}
