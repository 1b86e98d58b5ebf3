#pragma once

#include "ZeMouseTool.h"

// Window/level by mouse (window action 10): the drag shifts the window of
// the current image; the release records it at the apply-to level.
class ZeWindowLevelTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    // The next move starts a new drag (its start is stored anew).
    void forgetDragStart() { m_startStored = false; }
    bool dragStartStored() const { return m_startStored; }

private:
    QPointF m_start;
    bool m_startStored = false;
};

// Zoom by mouse (window action 11): down zooms in by 1.1 per move, up or
// sideways out by 0.9; the release records the zoom.
class ZeZoomTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

private:
    QPointF m_start;
    bool m_startStored = false;
};

// Whether a drag from `start` to `current` is still inside the threshold
// (each difference truncated to whole units); never with a threshold of 0 or less.
bool withinDragThreshold(QPointF start, QPointF current, int threshold);
