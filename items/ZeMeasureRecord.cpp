/*
 * Turns the items of a shown measurement into plain templates, and finds, copies, resets and
 * deletes the records that hold them. Geometry passes through zeToHangingCoordinates, so what is
 * kept no longer depends on the group the item sat in. A text is kept in two parts: its place,
 * from textAnchor, and its shift beside that place, from recordedOffset. Groups and records are
 * paired by id and kind together.
 */
#include "ZeMeasureRecord.h"

#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

ZeMeasureRecord* cloneMeasureRecord(const ZeMeasureRecord& record)
{
    auto* copy = new ZeMeasureRecord(record);
    // The label pointer is the one member that reaches into the scene; cleared, the copy holds
    // plain values. The caller owns the copy.
    copy->liveLabel = nullptr;
    return copy;
}

// Leaves the image key, measureId, measureType, vertebra, ellipse width and spacing as they were.
// A null record is ignored.
void initMeasureRecord(ZeMeasureRecord* record)
{
    if (!record)
        return;
    record->pointTemplate.reset();
    record->firstLineTemplate.reset();
    record->secondLineTemplate.reset();
    record->labelTemplate.reset();
    record->liveLabel = nullptr;
    record->polygonTemplate.reset();
    record->textTemplate.reset();
    record->counter = 0;
    record->regionId = -1;
}

bool zeRecordMatches(const ZeMeasureRecord& record, const QString& sopInstanceUid, int frameNumber,
                     const QString& directoryRecordType)
{
    return record.sopInstanceUid == sopInstanceUid && record.frameNumber == frameNumber &&
           record.directoryRecordType == directoryRecordType;
}

// Climbs through the ZeMeasure parents and stops at the first ancestor of another kind. Point (1,
// 1) of an item at (5, 5) in a group at (10, 0) becomes (6, 6), then (16, 6).
QPointF zeToHangingCoordinates(const QGraphicsItem* item, QPointF point)
{
    QPointF mapped = item->mapToParent(point);
    for (const QGraphicsItem* up = item->parentItem(); up && dynamic_cast<const ZeMeasure*>(up);
         up = up->parentItem())
        mapped = up->mapToParent(mapped);
    return mapped;
}

namespace {

// The position of a text in the coordinates its measure hangs below: its own
// transformation is an offset on screen and stays out.
QPointF textAnchor(const QGraphicsItem* text)
{
    // pos() is already in the parent's coordinates, so the mapping starts at the parent; starting
    // at the text would add its screen offset.
    const QGraphicsItem* parent = text->parentItem();
    return dynamic_cast<const ZeMeasure*>(parent) ? zeToHangingCoordinates(parent, text->pos()) : text->pos();
}

// A text's offset as the records keep it: beside its place on the image
// unflipped. A flip of the shown image mirrors the offset (see
// ZeDicomImage::moveMeasurementTexts); a record is drawn again on images
// that take the flips afresh, and on paper and in exports that apply them.
QPointF recordedOffset(const ZeResizableItem* text)
{
    QPointF offset = text->screenOffset();
    for (const QGraphicsItem* up = text->parentItem(); up; up = up->parentItem()) {
        if (const auto* image = dynamic_cast<const ZeDicomImage*>(up)) {
            // Mirroring twice gives the offset back, so applying the image's present flips once
            // more undoes them. A text below no image keeps its offset as it is.
            offset = zeMirroredScreenOffset(text, offset, image->horizontalFlip(), image->verticalFlip());
            break;
        }
    }
    // A text 80 wide and 20 high, shifted by (-40, -10), is kept as (-0.5, -0.5). An empty size
    // gives 0 instead of a division by zero.
    const QSizeF size = text->boundingRect().size();
    return QPointF(size.width() > 0 ? offset.x() / size.width() : 0.0,
                   size.height() > 0 ? offset.y() / size.height() : 0.0);
}

} // namespace

ZeLineTemplate fromLine(const QGraphicsLineItem* item, const ZeMisure& style)
{
    ZeLineTemplate t;
    t.line = QLineF(zeToHangingCoordinates(item, item->line().p1()),
                    zeToHangingCoordinates(item, item->line().p2()));
    t.color = style.color;
    t.selectedColor = style.selectedColor;
    t.showResizer = style.showResizer;
    return t;
}

ZePointTemplate fromPoint(const ZeMeasurePoint* item)
{
    ZePointTemplate t;
    const QRectF r = item->rect();
    // Only the corner is mapped and the size is kept, which fits items and groups that are moved
    // but not scaled or turned.
    t.rect = QRectF(zeToHangingCoordinates(item, r.topLeft()), r.size());
    t.color = item->color;
    t.selectedColor = item->selectedColor;
    return t;
}

ZeLabelTemplate fromLabel(const ZeSceneText* label)
{
    ZeLabelTemplate t;
    // The label ignores its parents' transformations: only its anchor maps;
    // its own transformation is its offset on screen.
    t.position = textAnchor(label);
    t.relativeOffset = recordedOffset(label);
    t.text = label->toPlainText();
    t.font = label->labelFont();
    t.color = label->color;
    t.extraColor = label->extraColor();
    t.selectedColor = label->selectedColor;
    t.textColor = label->defaultTextColor();
    t.hasConnector = label->hasConnector();
    // Without a connector item connectorShown stays false, and drawText then draws neither frame
    // nor curve.
    if (const ZeTextSpline* connector = label->connector()) {
        t.connectorShown = connector->isVisible();
        // The connector's origin is the measured point, so mapping (0, 0) yields it.
        t.connectorStart = connector->parentItem() ? zeToHangingCoordinates(connector, QPointF(0, 0))
                                                   : connector->pos();
        t.connectorColor = connector->color;
    }
    return t;
}

ZeTextTemplate fromText(const ZeTextItem* text)
{
    ZeTextTemplate t;
    t.position = textAnchor(text);
    t.relativeOffset = recordedOffset(text);
    t.font = text->font();
    t.text = text->toPlainText();
    t.color = text->color;
    t.selectedColor = text->selectedColor;
    t.textColor = text->defaultTextColor();
    return t;
}

ZeMisurePolygon fromPolygon(const QGraphicsPolygonItem* item, const ZeMisure& style)
{
    ZeMisurePolygon t(style.showResizer, style.color, style.selectedColor);
    for (const QPointF& point : item->polygon())
        t.points << zeToHangingCoordinates(item, point);
    return t;
}

int findMeasureIndex(const ZeMeasure* measure, const QList<ZeMeasure*>& list)
{
    if (!measure)
        return -1;
    // Null entries are skipped here; findMeasureRecord expects a list without them.
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i) && list.at(i)->id == measure->id && list.at(i)->measureType == measure->measureType)
            return i;
    }
    return -1;
}

ZeMeasureRecord* findMeasureRecord(const ZeMeasure* measure, const QList<ZeMeasureRecord*>& list)
{
    if (!measure)
        return nullptr;
    for (ZeMeasureRecord* record : list) {
        if (record->measureId == measure->id && record->measureType == measure->measureType)
            return record;
    }
    return nullptr;
}

bool removeMeasureRecord(const ZeMeasure* measure, QList<ZeMeasureRecord*>& records)
{
    ZeMeasureRecord* record = findMeasureRecord(measure, records);
    if (!record)
        return false;
    // The list owns its records: the pointer leaves the list before the record is deleted, and
    // pointers to it kept elsewhere become invalid.
    records.removeOne(record);
    delete record;
    return true;
}
