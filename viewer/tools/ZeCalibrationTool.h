#pragma once

#include "ZeMouseTool.h"

#include <QCoreApplication>

class ZeMeasureLine;
class ZeReferenceLineGroup;

// "Calibrate" (window action 22): a blue reference line drawn with two
// clicks across a structure of known size; at the release the window asks
// for its real length and records the spacing, and the stored measures of
// the elements that got the new spacing are dropped. A cancelled question
// changes nothing but the line, which always goes.
class ZeCalibrationTool : public ZeMouseTool
{
    Q_DECLARE_TR_FUNCTIONS(ZeCalibrationTool)

public:
    using ZeMouseTool::ZeMouseTool;
    ~ZeCalibrationTool() override;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void arm() override;
    void reset() override;

    bool armed() const { return m_armed; }
    bool started() const { return m_started; }
    // The reference line being drawn (null when none).
    ZeMeasureLine* line() const { return m_line; }

private:
    friend class ZeReferenceLineGroup;
    void lineGroupDeleted(ZeReferenceLineGroup* group);
    void discardLine();

    bool m_armed = false;
    bool m_started = false;
    ZeReferenceLineGroup* m_group = nullptr;
    ZeMeasureLine* m_line = nullptr;
};
