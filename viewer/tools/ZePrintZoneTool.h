#pragma once

#include "ZeMouseTool.h"

class ZeRubberBand;

// The print zone (window action 19): one rectangle drawn on the current
// image, which the window adds to the print preview; then the tool used
// before comes back.
class ZePrintZoneTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;
    ~ZePrintZoneTool() override;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    bool drawing() const { return m_drawing; }
    // The zone being drawn, in scene coordinates (null while none).
    ZeRubberBand* band() const { return m_band; }

private:
    void handBack();

    bool m_drawing = false;
    ZeRubberBand* m_band = nullptr;
};
