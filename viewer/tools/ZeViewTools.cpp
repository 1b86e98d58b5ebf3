/*
 * Implements the window/level and zoom drags on top of a shared drag threshold. A press marks the
 * change as pending in the box and forgets the old drag start, moves apply small steps from the
 * last position to the current one, and the release has the box record the result. A reset clears
 * the pending mark without recording.
 */
#include "ZeViewTools.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolContext.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>
#include <cstdlib>

bool withinDragThreshold(QPointF start, QPointF current, int threshold)
{
    if (threshold <= 0)
        return false;
    // Truncation makes fractions count as the lower whole unit: with threshold 5, a shift of 4.9
    // becomes 4 and is still inside, while 5.0 is outside. Both axes must be inside.
    const double dx = std::trunc(current.x() - start.x());
    const double dy = std::trunc(current.y() - start.y());
    return std::fabs(dx) < threshold && std::fabs(dy) < threshold;
}

bool ZeDragTool::insideDragThreshold(const QGraphicsSceneMouseEvent* event)
{
    const int threshold = context()->dragThreshold();
    if (threshold <= 0)
        return false;
    if (!m_startStored) {
        // The position before the first move is taken as the start, so the distance covered by
        // that move already counts towards the threshold.
        m_start = event->lastScenePos();
        m_startStored = true;
    }
    return withinDragThreshold(m_start, event->scenePos(), threshold);
}

// ---- Window/level -----------------------------------------------------------------------

void ZeWindowLevelTool::press(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!box || !image)
        return;
    // A placeholder has no pixels to window.
    if (!image->isPlaceholder())
        box->setWindowLevelPending(true);
    forgetDragStart();
}

void ZeWindowLevelTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!event || !box || !image || !box->windowLevelPending())
        return;
    // The distance is measured from the fixed start, so a pointer that returns close to it pauses
    // the drag again.
    if (insideDragThreshold(event))
        return;
    // A step paints the new window from the image's reduced copy where it
    // can; the frame is rendered once when the drag ends. Otherwise
    // dragWindow gives the frame flipped and inverted as it is shown.
    const QPoint from = event->lastScenePos().toPoint(), to = event->scenePos().toPoint();
    if (!image->previewWindowDrag(from, to)) {
        const QImage shown = image->dragWindow(from, to);
        if (!shown.isNull())
            image->setDisplayImage(shown);
    }
    image->update();
}

void ZeWindowLevelTool::release(QGraphicsSceneMouseEvent*)
{
    if (ZeDicomImage* image = context()->image()) {
        // The preview is settled before the change is recorded, so the full frame is rendered from
        // the final window and not left as the reduced copy.
        if (image->windowPreviewPending()) {
            image->settleWindowPreview();
            image->update();
        }
    }
    if (ZeGridBoxItem* box = context()->box())
        box->recordWindowLevelChange();
    forgetDragStart();
}

void ZeWindowLevelTool::reset()
{
    if (ZeDicomImage* image = context()->image()) {
        if (image->windowPreviewPending()) {
            image->settleWindowPreview();
            image->update();
        }
    }
    // Clearing the mark makes later moves do nothing until the next press; the window reached so
    // far is not reverted here.
    if (ZeGridBoxItem* box = context()->box())
        box->setWindowLevelPending(false);
    forgetDragStart();
}

// ---- Zoom -------------------------------------------------------------------------------

void ZeZoomTool::press(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    if (!box || !context()->image())
        return;
    box->startZoom();
    forgetDragStart();
}

void ZeZoomTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    // Moves count only while the box reports a zoom as pending, so one that arrives after a reset
    // is ignored.
    if (!event || !box || !context()->image() || !box->zoomPending())
        return;
    if (insideDragThreshold(event))
        return;
    // Down zooms in; up, and a move only sideways, zoom out.
    const double factor = event->scenePos().y() > event->lastScenePos().y() ? 1.1 : 0.9;
    box->applyZoomFactor(factor);
}

void ZeZoomTool::release(QGraphicsSceneMouseEvent*)
{
    if (ZeGridBoxItem* box = context()->box())
        box->recordZoomChange();
    forgetDragStart();
}

void ZeZoomTool::reset()
{
    if (ZeGridBoxItem* box = context()->box())
        box->setZoomPending(false);
    forgetDragStart();
}
