#pragma once

#include "ZeMouseTool.h"

// Move image (window action 20, the start tool): the drag moves the current
// image inside its cell; the release records the move at the apply-to level.
class ZeMoveImageTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    bool moveImageActive() const { return m_active; }
    // Where the current image sits centred in its cell (from the press).
    QPointF centredImagePos() const { return m_centred; }

private:
    bool m_active = false;
    QPointF m_centred;
};
