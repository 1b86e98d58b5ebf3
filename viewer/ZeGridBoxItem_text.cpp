// Free texts of the Text tool: the edited text becomes a stored text
// annotation when it loses the keyboard focus.
#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeNoteRegion.h"
#include "ZePrintZoneTool.h"
#include "ZeRubberBand.h"
#include "ZeTextItem.h"

#include <QTextCursor>

void ZeGridBoxItem::editorLostFocus(ZeTextItem* item)
{
    if (!item)
        return;
    QTextCursor cursor = item->textCursor();
    cursor.clearSelection();
    item->setTextCursor(cursor);
    if (auto* note = dynamic_cast<ZeNoteRegion*>(item->parentItem()))
        if (auto* image = dynamic_cast<ZeDicomImage*>(note->parentItem()))
            storeTextAnnotation(item, image);
    if (m_editedTextItem == item)
        m_editedTextItem = nullptr;
    // The edited item never stays: only the stored copy does. It leaves the
    // scene with its deletion: the focus may go because its image is being
    // taken out of the scene, and a removal from inside that one would cut
    // into it.
    item->hide();
    item->deleteLater();
}

void ZeGridBoxItem::storeTextAnnotation(ZeTextItem* item, ZeDicomImage* image)
{
    if (!item || !image || !image->noteRegion() || item->toPlainText().isEmpty())
        return;
    // Only the plain text is kept: pasted markup (and the files it names)
    // never reaches the records, print or export.
    ZeTextItem* shown = ZeTextItem::copyOf(item);
    ZeMeasureRecord* record = newMeasureRecord(image, ZeMeasure::Text, -1);
    auto* group = new ZeMeasure(m_window && m_window->lineResizerShown(), this, nullptr);
    group->measureType = ZeMeasure::Text;
    zeAddToGroup(group, shown);
    group->setParentItem(image->noteRegion().data());
    record->textTemplate = fromText(shown);
    record->measureId = group->id;
    measureRecords.append(record);
}

QGraphicsRectItem* ZeGridBoxItem::printZoneBand()
{
    auto* tool = dynamic_cast<ZePrintZoneTool*>(mouseTool(19));
    return tool ? tool->band() : nullptr;
}
