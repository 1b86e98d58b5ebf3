#pragma once

#include "ZeMouseTool.h"

#include <QCoreApplication>

class ZeMeasureArrowLine;
class ZeMeasurePoint;

// "Arrow" (window action 7): two clicks anywhere on an image, the head at
// the first; the release of the second click stores the arrow, without a
// label, below the image's note region.
class ZeArrowTool : public ZeMouseTool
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
    ZeMeasureArrowLine* arrow() const { return m_arrow; }

private:
    bool m_armed = false;
    bool m_started = false;
    ZeMeasureArrowLine* m_arrow = nullptr;
};

// "Value" (action 8): a probe follows the pointer over an image with the
// pixel's coordinates and value; a release stores it as a point measurement.
class ZeValueTool : public ZeMouseTool
{
    Q_DECLARE_TR_FUNCTIONS(ZeValueTool)

public:
    using ZeMouseTool::ZeMouseTool;

    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    ZeMeasurePoint* point() const { return m_point; }

private:
    ZeMeasurePoint* m_point = nullptr;
};
