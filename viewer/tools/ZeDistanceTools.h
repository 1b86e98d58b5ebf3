#pragma once

#include "ZeMouseTool.h"

#include <QRectF>

class ZeMeasureEllipse;
class ZeMeasureLine;

// "Distance" (window action 0): click the start, move, click the end; the
// release of the second click stores the calibrated length.
class ZeDistanceTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    // Inside the start region it forgets the line being drawn (it stays shown).
    void doubleClick(QPointF scenePos) override;
    void arm() override;
    void reset() override;

    bool armed() const { return m_armed; }
    bool started() const { return m_started; }

private:
    bool m_armed = false;
    bool m_started = false;
};

// "Circle" (action 4): click the centre, move out to the radius, click; the
// release stores radius, perimeter and area.
class ZeCircleTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void arm() override;
    void reset() override;

    bool armed() const { return m_armed; }
    bool started() const { return m_started; }
    ZeMeasureEllipse* circle() const { return m_circle; }

private:
    bool m_armed = false;
    bool m_started = false;
    ZeMeasureEllipse* m_circle = nullptr;
};

// "Ellisse" (action 1): click and move along the major axis, click; moves to
// the right widen the ellipse by 10 units per event and other moves narrow
// it; a third click fixes it and its release stores perimeter and area.
class ZeEllipseTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;
    ~ZeEllipseTool() override;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void arm() override;
    void reset() override;

    bool ellipseArmed() const { return m_ellipseArmed; }
    bool armed() const { return m_armed; }
    bool started() const { return m_started; }
    ZeMeasureEllipse* ellipse() const { return m_ellipse; }

private:
    // The axis line once it has left the scene (the ellipse stands in for it).
    void dropAxis();
    // The label's perimeter and area of the ellipse shown in `shown` (its
    // rectangle on the axis).
    void labelEllipse(const QRectF& shown);

    bool m_ellipseArmed = false;
    bool m_armed = false;
    bool m_started = false;
    ZeMeasureEllipse* m_ellipse = nullptr;
    ZeMeasureLine* m_axis = nullptr; // the group's, then this tool's once out of the scene
    bool m_axisOut = false;
    bool m_valued = false;           // the label shows a calibrated value
};
