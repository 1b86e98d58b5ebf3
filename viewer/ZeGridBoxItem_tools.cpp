// The box side of the window's localizer commands: choosing the current image
// as localizer, the clean-up after the choice dialog and the change of the
// active localizer.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"

#include <QGraphicsScene>

// Localizers are identified by SOP instance UID, frame number and record type together, and
// m_localizers holds them through guarded pointers that can turn null. Choosing adds the current
// image if its key is new, makes sure the current study has its localizers enabled, and opens the
// dialog with the active one preselected. The clean-up deletes entries nothing keeps any more, and
// changing the active one touches a single study before the lines are redrawn.
void ZeGridBoxItem::chooseLocalizer()
{
    ZeDicomImage* image = m_currentImage;
    if (image && !image->isNotOnMedium() &&
        !localizerWithKey(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType())) {
        ZeGridItem* cell = getGridItem(image);
        if (cell && cell->showsOwnCopy() && cell->dicomImage() == image) {
            // The cell deletes its copy at its own last release: the
            // localizer gets a copy of its own.
            ZeDicomImage* copy = image->clone(false);
            if (copy) {
                copy->addRef();
                appendLocalizer(copy, true);
            }
        } else {
            // This image is shared rather than copied, so the localizer takes a reference of its
            // own.
            image->addRef();
            appendLocalizer(image, false);
        }
    }
    // The list size is not enough here: entries whose localizer was deleted remain as null
    // pointers.
    bool any = false;
    for (const QPointer<ZeLocalizer>& localizer : qAsConst(m_localizers))
        any = any || localizer;
    if (!any)
        return;
    if (!findActiveLocalizer(m_localizers, m_currentStudyUid))
        enableCurrentStudyLocalizers(m_localizers, m_currentStudyUid);
    // Stays at its default values when no active localizer with an image exists.
    tag_BUFFER_ELEMENT current;
    QPointer<ZeLocalizer> active = findActiveLocalizer(m_localizers, m_currentStudyUid);
    if (active && active->image) {
        current.sSOP = active->image->sopInstanceUid();
        current.iFrameNumber = active->image->frameNumber();
        current.sType = active->image->directoryRecordType();
    }
    if (m_window)
        m_window->showLocalizerDialog(m_localizers, current);
}

void ZeGridBoxItem::removeInvalidLocalizers()
{
    // The null UID switches off the exception for one key, so the -1 is never compared.
    removeInvalidLocalizers(QString(), -1, QString());
}

void ZeGridBoxItem::removeInvalidLocalizers(QString sopInstanceUid, int frameNumber, QString recordType)
{
    // Runs backwards because removeAt shifts the later entries down: removing index 2 of 4 leaves
    // 0 and 1, still to be visited, in place.
    for (int i = m_localizers.size() - 1; i >= 0; --i) {
        // A copy, not a reference into the list, since it is still needed after removeAt.
        QPointer<ZeLocalizer> localizer = m_localizers.at(i);
        if (!localizer || !localizer->image) {
            m_localizers.removeAt(i);
            // Deleting is harmless when the pointer is already null; otherwise this frees a
            // localizer that has lost its image.
            delete localizer.data();
            continue;
        }
        ZeDicomImage* image = localizer->image;
        const bool kept = !sopInstanceUid.isNull() && image->sopInstanceUid() == sopInstanceUid &&
                          image->frameNumber() == frameNumber && image->directoryRecordType() == recordType;
        // Any one reason is enough to stay: the key passed in, being active, or being listed as a
        // localizer node.
        if (kept || localizer->active ||
            isLocalizerNode(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()))
            continue;
        m_localizers.removeAt(i);
        delete localizer.data();
    }
}

void ZeGridBoxItem::changeActiveLocalizer(QString sopInstanceUid, int frameNumber, QString recordType)
{
    // An unknown key or a localizer of another study changes nothing, so the present active one
    // stays.
    QPointer<ZeLocalizer> chosen = localizerWithKey(sopInstanceUid, frameNumber, recordType);
    if (!chosen || chosen->studyInstanceUid != m_currentStudyUid)
        return;
    // Only among the study's localizers: the others keep their state.
    for (const QPointer<ZeLocalizer>& localizer : qAsConst(m_localizers)) {
        if (localizer && localizer->studyInstanceUid == m_currentStudyUid)
            localizer->setActive(localizer == chosen);
    }
    redrawLocalizerLines(chosen, 2);
}
