// The measure font commands: the texts of the current image's measures grow
// or shrink by one step, and their records follow, so that a later restore,
// print or export shows the new sizes.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeNoteRegion.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

namespace {

void stepFont(ZeResizableItem* item, bool larger)
{
    if (larger)
        item->increaseFontSize();
    else
        item->decreaseFontSize();
}

// The records of the group (same id and kind).
QList<ZeMeasureRecord*> recordsOf(const ZeMeasure* group, const QList<ZeMeasureRecord*>& records)
{
    QList<ZeMeasureRecord*> found;
    for (ZeMeasureRecord* record : records) {
        if (record->measureId == group->id && record->measureType == group->measureType)
            found << record;
    }
    return found;
}

template <class T> QList<T*> childrenOf(const QGraphicsItem* item)
{
    QList<T*> found;
    const QList<QGraphicsItem*> children = item->childItems();
    for (QGraphicsItem* child : children)
        if (auto* t = dynamic_cast<T*>(child))
            found << t;
    return found;
}

void stepMeasureFonts(ZeDicomImage* image, const QList<ZeMeasureRecord*>& records, bool larger)
{
    if (!image)
        return;
    // Free texts below the note region.
    if (ZeNoteRegion* note = image->noteRegion().data()) {
        for (ZeMeasure* group : childrenOf<ZeMeasure>(note)) {
            for (ZeTextItem* text : childrenOf<ZeTextItem>(group)) {
                stepFont(text, larger);
                const ZeTextTemplate now = fromText(text);
                for (ZeMeasureRecord* record : recordsOf(group, records)) {
                    if (record->textTemplate) {
                        record->textTemplate->position = now.position;
                        record->textTemplate->font = now.font;
                    } else {
                        record->textTemplate = now;
                    }
                }
            }
        }
    }
    // Labels of the measures below the calibrated regions.
    for (ZeMeasureRegion* region : childrenOf<ZeMeasureRegion>(image)) {
        for (ZeMeasure* group : childrenOf<ZeMeasure>(region)) {
            for (ZeSceneText* label : childrenOf<ZeSceneText>(group)) {
                stepFont(label, larger);
                ZeLabelTemplate now = fromLabel(label);
                now.font = label->font(); // the size shown, not the size the label was made with
                for (ZeMeasureRecord* record : recordsOf(group, records)) {
                    if (record->labelTemplate) {
                        record->labelTemplate->position = now.position;
                        record->labelTemplate->font = now.font;
                    } else {
                        record->labelTemplate = now;
                    }
                    record->liveLabel = label;
                }
            }
        }
    }
}

} // namespace

void ZeGridBoxItem::increaseMeasureFontSize()
{
    stepMeasureFonts(m_currentImage, measureRecords, true);
}

void ZeGridBoxItem::decreaseMeasureFontSize()
{
    stepMeasureFonts(m_currentImage, measureRecords, false);
}
