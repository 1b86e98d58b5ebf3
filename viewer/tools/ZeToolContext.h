#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>

class QGraphicsItem;
class ZeBoxHost;
class ZeDicomImage;
class ZeGridBoxItem;
class ZeMeasure;
class ZeMeasureRegion;
class ZeSceneText;

// The box's measure settings as the tools read them.
struct ZeMeasureSettings
{
    int fontSize = 20;
    int precision = 2;
    bool splineLabels = false;
    bool randomColor = false;
    QColor colour;
    QColor selectedColour;
    bool showResizer = false;
};

// What every mouse tool of one box works on: the box and its window, the
// current image, the measurement being drawn, the box's measure settings and
// the spacing in force for the measurement. The box owns it; there is one
// measurement in progress per box.
class ZeToolContext
{
public:
    explicit ZeToolContext(ZeGridBoxItem* box) : m_box(box) {}

    ZeGridBoxItem* box() const { return m_box; }
    ZeBoxHost* window() const;
    // The box's current image (null when none).
    ZeDicomImage* image() const;
    ZeMeasureSettings settings() const;
    // The drag threshold of the window's screen (-1: none).
    int dragThreshold() const;

    // The region in which the measurement being drawn started.
    QPointer<ZeMeasureRegion> measureStartRegion;
    QPointF pressScenePos;
    QPointF pressRegionPos;
    // The group of the measurement being drawn; null between measurements.
    ZeMeasure* currentMeasure = nullptr;
    // The first drawn item of the measurement being drawn.
    QGraphicsItem* firstItem = nullptr;
    // The label of the last measurement.
    ZeSceneText* currentLabel = nullptr;
    // The spacing the measurement being drawn is computed with (set by the
    // calibration check; -1 until then).
    double measureSpacingX = -1.0;
    double measureSpacingY = -1.0;

    // The group being drawn leaves its scene and is deleted with its items;
    // the first item is forgotten.
    void discardCurrentMeasure();

private:
    ZeGridBoxItem* m_box;
};
