#pragma once

#include "ZeMisure.h"
#include "ZeSceneText.h"

#include <QColor>
#include <QList>
#include <QFont>
#include <QLineF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsPolygonItem;
class ZeMeasure;
class ZeMeasurePoint;
class ZeTextItem;

// What the records keep of a measurement's items. Geometry is in the
// coordinates of the item the measurement's group hangs below (a measure
// region or the note region), with the items' positions folded in.
struct ZeLineTemplate
{
    QLineF line;
    QColor color;
    QColor selectedColor;
    bool showResizer = false;
};

struct ZePointTemplate
{
    QRectF rect;
    QColor color;
    QColor selectedColor;
};

struct ZeLabelTemplate
{
    QPointF position;
    QString text;
    QFont font;
    QColor color;
    QColor extraColor;
    QColor selectedColor;
    QColor textColor; // the colour the text is drawn in
    bool hasConnector = false;
    bool connectorShown = false;
    QPointF connectorStart; // the measured point the connector leaves from
    QColor connectorColor;
    // Where the text stands beside its position, in units of its own width
    // and height (-0.5, -0.5: centred on it); see ZeResizableItem.
    QPointF relativeOffset;
};

struct ZeTextTemplate
{
    QPointF position;
    QFont font;
    QString text;
    QColor color;
    QColor selectedColor;
    QColor textColor;
    QPointF relativeOffset; // as for a label
};

// One finished measurement of a grid box, kept so that its items can be
// made again whenever the image object is rebuilt, and drawn into print and
// export pictures. The first six fields are the image key in the layout of
// tag_BUFFER_ELEMENT. A record holds values only: a copy outlives the image,
// the box and the scene it was made from, and may be read by any thread that
// owns it.
struct ZeMeasureRecord
{
    QString sopInstanceUid;
    int frameNumber = 0;
    int imageIndex = 0; // key member carried along, never compared
    QString directoryRecordType;
    int reserved1 = 0; // key members carried along, never compared
    int reserved2 = 0;
    std::optional<ZePointTemplate> pointTemplate;
    std::optional<ZeLineTemplate> firstLineTemplate;
    std::optional<ZeLineTemplate> secondLineTemplate;
    std::optional<ZeLabelTemplate> labelTemplate;
    QPointer<ZeSceneText> liveLabel; // the label shown in the scene now; written, never read here
    std::optional<ZeMisurePolygon> polygonTemplate;
    int counter = 0;
    int vertebra = 0; // ZeMorphometryDialog::Vertebra of a morphometry outline
    double ellipseWidth = 0.0;
    int measureType = 0; // same values as ZeMeasure::measureType
    std::optional<ZeTextTemplate> textTemplate;
    QString measureId;
    int regionId = -1;
    // Pixel spacing the value was computed with (distance, ellipse, area and
    // circle); -1 for the other kinds.
    double spacingX = -1.0;
    double spacingY = -1.0;
};

// A new record on the heap, a deep copy of `record` without its shown label.
ZeMeasureRecord* cloneMeasureRecord(const ZeMeasureRecord& record);

// Empties the record's templates and shown label, sets its counter to 0 and
// its region to none (-1).
void initMeasureRecord(ZeMeasureRecord* record);

// Whether the record names the image of `sopInstanceUid`, `frameNumber` and `directoryRecordType`.
bool zeRecordMatches(const ZeMeasureRecord& record, const QString& sopInstanceUid, int frameNumber,
                     const QString& directoryRecordType);

// Templates from shown items. `item` may sit in a group (ZeMeasure): its
// geometry is mapped into the item the group hangs below.
ZeLineTemplate fromLine(const QGraphicsLineItem* item, const ZeMisure& style);
ZePointTemplate fromPoint(const ZeMeasurePoint* item);
ZeLabelTemplate fromLabel(const ZeSceneText* label);
ZeTextTemplate fromText(const ZeTextItem* text);
ZeMisurePolygon fromPolygon(const QGraphicsPolygonItem* item, const ZeMisure& style);
// A point of `item` in the coordinates of the item its measure group hangs below.
QPointF zeToHangingCoordinates(const QGraphicsItem* item, QPointF point);

// Index of the first group with the id and kind of `measure`, or -1.
int findMeasureIndex(const ZeMeasure* measure, const QList<ZeMeasure*>& list);
// The first record of the group `measure` (same id and kind), or null.
ZeMeasureRecord* findMeasureRecord(const ZeMeasure* measure, const QList<ZeMeasureRecord*>& list);
// Takes the group's first record out of `records` and deletes it; false when it has none.
bool removeMeasureRecord(const ZeMeasure* measure, QList<ZeMeasureRecord*>& records);
