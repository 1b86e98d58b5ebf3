// Box side of the loader protocol: wishes, information requests, answers.
#include "ZeGridBoxItem.h"

#include "ZePreviewsBarListMenuAction.h"
#include "ZeSeriesDescriptionButton.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeSeriesListCopies.h"
#include "ZeSeriesLists.h"
#include "ZeView.h"

#include <QAction>

namespace {

bool sameIdentity(const ZeDicomDirNode* a, const ZeDicomDirNode* b)
{
    return a->referencedSopInstanceUid() == b->referencedSopInstanceUid() &&
           a->frameNumber() == b->frameNumber() && a->directoryRecordType() == b->directoryRecordType();
}

} // namespace

void ZeGridBoxItem::startIndicatorsInEmptyCells()
{
    const QList<ZeGridItem*> cells = getCurrentViewGridItems(m_currentMode, true);
    for (ZeGridItem* cell : cells) {
        if (!cell->dicomImage())
            cell->startProgressIndicator();
    }
}

void ZeGridBoxItem::layoutIsChanged()
{
    startIndicatorsInEmptyCells();
    followLoadingProgress();
    emit signalToController();
}

void ZeGridBoxItem::firstLayoutIsChanged()
{
    startIndicatorsInEmptyCells();
    followLoadingProgress();
    emit firstSignalToController();
}

void ZeGridBoxItem::currentLayoutIsChanged()
{
    startIndicatorsInEmptyCells();
    followLoadingProgress();
    emit currentSignalToController();
}

QList<tag_BUFFER_ELEMENT> ZeGridBoxItem::getImages()
{
    QList<tag_BUFFER_ELEMENT> wanted;
    const QList<ZeGridItem*> cells = getCurrentViewGridItems(m_currentMode, true);
    for (ZeGridItem* cell : cells) {
        if (m_currentMode == Cine && wanted.size() > 20)
            break;
        if (!cell->dicomImage())
            wanted.append(cell->element());
    }
    return wanted;
}

// While cells of the view wait for their images, the progress timer shows
// the window's busy indicator each second; it stops once they have them.
// The loading states of the box end as soon as the cells on screen have
// theirs (what loads ahead in the margins, or the rest of a cine loop, keeps
// loading without them).
void ZeGridBoxItem::followLoadingProgress()
{
    if (!shownCellsWait())
        endLoadingStates();
    if (getImages().isEmpty())
        m_progressTimer.stop();
    else if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

bool ZeGridBoxItem::allCellsFilled()
{
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        if (!cell->dicomImage())
            return false;
    }
    return true;
}

void ZeGridBoxItem::askInformation()
{
    QList<tag_BUFFER_ELEMENT> list;
    for (const auto* series : m_seriesList) {
        for (const ZeDicomDirNode* node : *series)
            list.append(nodeElement(node));
    }
    if (!list.isEmpty())
        emit askDicomInformation(list);
}

void ZeGridBoxItem::listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists)
{
    // Each delivered node replaces at most one node of the box; the box then
    // owns it. What is left over is deleted with the delivered containers.
    for (auto* series : m_seriesList) {
        for (int i = 0; i < series->size(); ++i) {
            ZeDicomDirNode* old = series->at(i);
            ZeDicomDirNode* found = nullptr;
            for (auto* delivered : lists) {
                for (int k = 0; k < delivered->size(); ++k) {
                    if (sameIdentity(delivered->at(k), old)) {
                        found = delivered->takeAt(k);
                        break;
                    }
                }
                if (found)
                    break;
            }
            if (!found)
                continue;
            found->setInformationLoaded(true);
            (*series)[i] = found;
            delete old;
        }
    }
    deleteSeriesLists(lists);

    if (m_sortMode != 7) {
        sortSeriesNodes(&m_seriesList, m_sortMode);
        reloadAll(m_patientIndex, 0, true);
        if (m_window)
            m_window->stopProgressIndicator();
        return;
    }
    // A link waits for this information: the partner asks in turn, or the
    // linking box takes the grid of the box it is linked with.
    m_sortMode = 0;
    ZeGridBoxItem* partner = m_linkedBox ? m_linkedBox.data() : m_linkingBox.data();
    if (!partner)
        return;
    if (partner->needInformation()) {
        partner->setSortMode(7);
        partner->askInformation();
        return;
    }
    ZeGridBoxItem* follower = m_linkedBox ? this : partner;
    ZeGridBoxItem* leader = m_linkedBox ? m_linkedBox.data() : this;
    const QVector<ZeGridLayout> layouts = leader->currentLayouts();
    if (m_window && !layouts.isEmpty())
        m_window->changeGridOnBox(follower, layouts.first().rows, layouts.first().cols);
    follower->setLoadingOtherBox(true);
    emit follower->layoutChanged();
}

void ZeGridBoxItem::linkBoxWith(QAction* action)
{
    if (!action || !m_window)
        return;
    bool ok = false;
    const int number = action->data().toInt(&ok);
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    if (!ok || number < 0 || number >= boxes.size())
        return;
    if (m_linkedBox && m_linkedBox->boxNumber() == number) {
        action->setChecked(false);
        m_linkedBox->setLinkingBox(nullptr);
        m_linkedBox->updateLinkButton();
        m_linkedBox = nullptr;
        return;
    }
    ZeGridBoxItem* chosen = boxes.at(number);
    if (!chosen || chosen == this)
        return;
    // The box this one followed until now lets it go, so that it offers this
    // box in its own link menus again and no longer leads it.
    if (m_linkedBox && m_linkedBox != chosen && m_linkedBox->linkingBox() == this) {
        QPointer<ZeGridBoxItem> previous = m_linkedBox;
        previous->setLinkingBox(nullptr);
        previous->updateLinkButton();
    }
    m_linkedBox = chosen;
    chosen->setLinkingBox(this);
    chosen->updateLinkButton();
    if (needInformation()) {
        m_sortMode = 7;
        askInformation();
    } else if (chosen->needInformation()) {
        chosen->setSortMode(7);
        chosen->askInformation();
    } else {
        const QVector<ZeGridLayout> layouts = chosen->currentLayouts();
        if (!layouts.isEmpty())
            m_window->changeGridOnBox(this, layouts.first().rows, layouts.first().cols);
        setLoadingOtherBox(true);
        emit layoutChanged();
    }
}

void ZeGridBoxItem::loadSeriesOnBox(QAction* action)
{
    // The series entries carry an element; the all-series entry (data -1)
    // none: it brings back every series of the study the box may hold.
    auto* entry = qobject_cast<ZePreviewsBarListMenuAction*>(action);
    if (!entry || !m_window)
        return;
    const bool allSeries = entry->element().sSOP.isEmpty();
    if (allSeries && (entry != m_allSeriesAction.data() || entry->data().toInt() != -1))
        return;
    int position = -1;
    if (!allSeries) {
        position = m_window->seriesPositionOf(entry->element());
        if (position < 0)
            return;
    }
    m_seriesNumber = position;
    m_allSeriesBeforeSplit = false;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    if (!boxes.isEmpty() && boxes.first())
        m_patientIndex = boxes.first()->patientIndex();
    action->setCheckable(true);
    action->setChecked(true);
    stopCine();
    // The description is written again for the first image of the new series.
    if (m_seriesDescriptionButton)
        m_seriesDescriptionButton->setShownSeriesIndex(-1);
    for (ZeGridBoxItem* box : boxes) {
        if (box)
            box->updateCurrentMenuActions();
    }
    // Until the new series shows, navigation and opening wait: they would
    // act on series being replaced.
    setLoadingSeriesOnBox(true);
    reloadAll(m_patientIndex, m_seriesNumber, false);
}

void ZeGridBoxItem::exportDone()
{
    if (m_window)
        m_window->exportDone(m_exportDir);
    m_exportDir.clear();
    if (m_view)
        m_view->setCursor(m_lastCursor);
}

void ZeGridBoxItem::requestImages(QList<tag_BUFFER_ELEMENT> list)
{
    emit start(list);
}
