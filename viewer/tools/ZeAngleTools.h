#pragma once

#include "ZeMouseTool.h"

class ZeMeasureArrowLine;
class ZeMeasureEllipse;
class ZeMeasureLine;

// The steps of the two angle tools; at most one is current.
enum class ZeAngleStep { None, Armed, FirstLine, Between, SecondLine, Done };

// "Angle" (window action 5): click the vertex, click the end of the first
// arm, click the end of the second; an arc and the angle follow the second
// arm, and the last release stores the angle.
class ZeAngleTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void arm() override;
    void reset() override;

    ZeAngleStep step() const { return m_step; }
    ZeMeasureEllipse* arc() const { return m_arc; }

private:
    ZeAngleStep m_step = ZeAngleStep::None;
    ZeMeasureLine* m_second = nullptr;
    ZeMeasureEllipse* m_arc = nullptr;
};

// "Angle between line" (action 6): two free lines, each drawn by a click at
// its start and one at its end; the release after the fourth click stores
// both angles between them.
class ZeLineAngleTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void arm() override;
    void reset() override;

    ZeAngleStep step() const { return m_step; }

private:
    ZeAngleStep m_step = ZeAngleStep::None;
    ZeMeasureArrowLine* m_first = nullptr;
    ZeMeasureArrowLine* m_second = nullptr;
};
