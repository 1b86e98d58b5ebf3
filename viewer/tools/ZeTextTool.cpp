/*
 * Turns presses on an image into alternating steps: one press opens an editable text at the
 * pointer, the next only clears the editing flag. Storing is left to the box, which learns through
 * the text's lostFocus signal that typing has ended.
 */
#include "ZeTextTool.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeNoteRegion.h"
#include "ZeTextItem.h"
#include "ZeToolContext.h"

#include <QGraphicsSceneMouseEvent>

void ZeTextTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!event || !box || !image || !image->noteRegion())
        return;
    ZeNoteRegion* note = image->noteRegion().data();
    if (m_editing) {
        // This press ends the editing; the text's focus-out stores it.
        m_editing = false;
    } else {
        QFont font(QStringLiteral("TimesNewRoman"));
        font.setPointSize(box->measureFontSize());
        auto* item = new ZeTextItem(box->misureColor(image), box->selectedMisureColor(), note);
        m_item = item;
        item->setTextInteractionFlags(Qt::TextEditorInteraction);
        item->setFont(font);
        item->setPos(note->mapFromScene(event->scenePos()));
        QObject::connect(item, SIGNAL(lostFocus(ZeTextItem*)), box, SLOT(editorLostFocus(ZeTextItem*)),
                         Qt::DirectConnection);
        // The view gives the keys to this text while the tool is current.
        box->setEditedTextItem(item);
        // Focus is given last, once the signal is connected and the box knows the item, so that
        // even an immediate loss of focus reaches the box.
        item->setFocus(Qt::MouseFocusReason);
        image->update();
        m_editing = true;
    }
    image->setMeasuresApplied(true);
}
