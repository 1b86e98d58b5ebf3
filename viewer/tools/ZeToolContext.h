#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QString>

#include "ZeSceneText.h"

class QGraphicsItem;
class QGraphicsItemGroup;
class ZeBoxHost;
class ZeDicomImage;
class ZeGridBoxItem;
class ZeMeasure;
class ZeMeasureMorphometry;
class ZeMeasureRegion;

struct ZeMeasureRecord;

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
    // The label of the last measurement (null once its group is gone).
    QPointer<ZeSceneText> currentLabel;
    // The vertices placed so far by the area and morphometry outline tools,
    // in region coordinates.
    QPolygonF vertexList;
    // The vertebra outline being placed (in currentMeasure), null when none.
    ZeMeasureMorphometry* morphometryItem = nullptr;
    // The spacing the measurement being drawn is computed with (set by the
    // calibration check; -1 until then).
    double measureSpacingX = -1.0;
    double measureSpacingY = -1.0;

    // The group being drawn leaves its scene and is deleted with its items;
    // the first item is forgotten.
    void discardCurrentMeasure();

    // ---- Steps shared by the drawing tools ----------------------------------
    // Each step works on the box's current image and does nothing (answering
    // false or null) without one. Positions are scene positions unless named
    // otherwise; "region coordinates" are those of a measure region or the
    // note region, which are the image's pixel coordinates.

    // Start check, at the first press of a measurement: the press lies in a
    // measure region and the box's calibration check accepts that region (it
    // may ask or warn). On success measureStartRegion is that region.
    bool startCheck(QPointF scenePos);
    // Same-region check, at every later event: the region under the point,
    // when it is the region the measurement started in; else null.
    ZeMeasureRegion* sameRegion(QPointF scenePos) const;
    // How the presses of a measure drawn with two clicks are checked: the
    // start check and the same-region check, or (the calibration's
    // reference line) only that each lies in a measure region.
    enum class ClickCheck { Measure, InRegion };
    // The press of a measure drawn with two clicks: the first starts it, the
    // second fixes its end and the release that follows finishes it. The
    // flags are the tool's; the region under the first press is returned,
    // null for the second click, a refused press and without an image.
    ZeMeasureRegion* twoClickPress(QPointF scenePos, bool& armed, bool& started, ClickCheck check);
    // Opening the measure: the press becomes pressScenePos and, mapped into
    // `hanger` (a measure region or the note region), pressRegionPos; a new
    // group of `measureType` becomes currentMeasure. The tool then adds its
    // first item (addToMeasure) and hangs the group (hangMeasure).
    ZeMeasure* openMeasure(int measureType, QPointF scenePos, QGraphicsItem* hanger);
    // The group being drawn hangs below `hanger`; the image carries measures.
    void hangMeasure(QGraphicsItem* hanger);
    // Adds `item` to the group being drawn; its geometry is read in the
    // coordinates of the item the group hangs below (or would hang below).
    void addToMeasure(QGraphicsItem* item);
    // Making the label: a hidden label in "TimesNewRoman" at the box's
    // measure font size, with the given colours and black as frame colour,
    // with a connector when the setup asks for one; it and its connector join
    // the group being drawn, and it becomes currentLabel.
    ZeSceneText* makeLabel(QColor colour, QColor selectedColour);
    // Calibrated distance in mm between two points of the start region, with
    // the spacing in force there (the box's measureSpacing). False, with
    // *mm untouched, when there is no usable spacing: no value is shown then.
    bool calibratedDistance(QPointF a, QPointF b, double* mm) const;
    // The spacing in force in the start region (false when none is usable).
    bool startRegionSpacing(double* sx, double* sy) const;
    // Number format: fixed point with the box's measure precision.
    QString number(double value) const;
    // Placing the connector of the current label, from `anchor` (group
    // coordinates) to the label, made visible; nothing without a connector.
    void placeConnector(QPointF anchor);
    // Repaints the current label and the cell of the current image.
    void repaint();
    // A record of the current image with `measureType` and `regionId` (-1
    // for the kinds that hang below the note region), the spacing of the
    // start region for the kinds whose value depends on it; not stored yet.
    ZeMeasureRecord* newRecord(int measureType, int regionId) const;
    // Finishing the measure: the group being drawn is replaced by a new
    // group of the same id and type under `hanger` that takes over its
    // children (deselected first when `deselect`); the record gets the id,
    // the current label's template and live label (`withLabel`) and joins
    // the box's records. currentMeasure and firstItem are cleared; the new
    // group is returned.
    ZeMeasure* finishMeasure(ZeMeasureRecord* record, QGraphicsItem* hanger, bool deselect, bool withLabel);

private:
    ZeGridBoxItem* m_box;
};
