#pragma once

#include "ZeMouseTool.h"

// A tool whose drag moves nothing until the pointer leaves the drag
// threshold around the first position a move of the drag saw.
class ZeDragTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    // The next move starts a new drag (its start is stored anew).
    void forgetDragStart() { m_startStored = false; }
    bool dragStartStored() const { return m_startStored; }

protected:
    // Whether this move is still inside the threshold and does nothing; the
    // drag's first move stores its start. Never with a threshold of 0 or less.
    bool insideDragThreshold(const QGraphicsSceneMouseEvent* event);

private:
    QPointF m_start;
    bool m_startStored = false;
};

// Window/level by mouse (window action 10): the drag shifts the window of
// the current image; the release records it at the apply-to level.
class ZeWindowLevelTool : public ZeDragTool
{
public:
    using ZeDragTool::ZeDragTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;
};

// Zoom by mouse (window action 11): down zooms in by 1.1 per move, up or
// sideways out by 0.9; the release records the zoom.
class ZeZoomTool : public ZeDragTool
{
public:
    using ZeDragTool::ZeDragTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;
};

// Whether a drag from `start` to `current` is still inside the threshold
// (each difference truncated to whole units); never with a threshold of 0 or less.
bool withinDragThreshold(QPointF start, QPointF current, int threshold);
