#pragma once

#include "ZeMouseTool.h"

#include <QLineF>

// Rotation by mouse (window action 14): the drag turns the current image
// about its centre as the pointer goes round it; the release records the
// turn at the window's apply-to level.
class ZeRotateTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    bool rotating() const { return m_rotating; }
    // The turn made so far by the drag, in degrees.
    double step() const { return m_step; }

private:
    bool m_rotating = false;
    double m_step = 0.0;
    // From the image's centre to the middle of its bottom edge, in the
    // coordinates of its cell, taken at the press.
    QLineF m_startLine;
};
