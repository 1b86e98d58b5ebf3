// The box's series lists and series menu: reloads, sorting, the refresh
// after a series expansion, the resets, and the enabled state of the series
// entries across the window's boxes.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeGridItem.h"
#include "ZeSelectionCell.h"
#include "ZeSeriesListCopies.h"
#include "ZeSeriesLists.h"
#include "ZeTimer.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QPixmap>

namespace {

const QString keyObjectType = QStringLiteral("KEY OBJECT DOC");

bool isKeyObjectSeries(const QList<ZeDicomDirNode*>* series)
{
    return series && !series->isEmpty() && series->first()->directoryRecordType() == keyObjectType;
}

// The element a series entry stands for (entry 0, the all-series entry, has none).
bool entryElement(const QAction* entry, tag_BUFFER_ELEMENT* element)
{
    if (!entry || entry->data().userType() != qMetaTypeId<tag_BUFFER_ELEMENT>())
        return false;
    *element = entry->data().value<tag_BUFFER_ELEMENT>();
    return true;
}

// Two entries stand for the same series when their elements name the same image.
bool sameSeriesEntry(const QAction* a, const QAction* b)
{
    tag_BUFFER_ELEMENT ea;
    tag_BUFFER_ELEMENT eb;
    if (!entryElement(a, &ea) || !entryElement(b, &eb))
        return false;
    return ea.sSOP == eb.sSOP && ea.iFrameNumber == eb.iFrameNumber && ea.sType == eb.sType;
}

bool previewsForAllBoxes(const ZeBoxHost* host)
{
    const int mode = host->layoutMode();
    return mode == 0 || mode == 2 || (mode == 3 && host->layoutIsOpenGL());
}

} // namespace

QList<QAction*> ZeGridBoxItem::seriesEntries() const
{
    return m_seriesActions ? m_seriesActions->actions() : QList<QAction*>();
}

// ---- Series lists -------------------------------------------------------------

void ZeGridBoxItem::setSeriesList(SeriesLists lists, bool deleteOld)
{
    if (deleteOld && !m_seriesList.isEmpty())
        deleteSeriesLists(m_seriesList);
    m_seriesList = lists;
    // The display-mode and expand buttons of the bar come with the bar.
    if (!m_seriesList.isEmpty() && m_dumpButton && m_window && m_window->currentUserLevel() == 1)
        m_dumpButton->setVisible(!m_window->layoutIsOpenGL());
    if (!m_seriesList.isEmpty() && m_fullScreenButton && m_window && m_window->currentUserLevel() == 1)
        m_fullScreenButton->setVisible(m_window->layoutMode() == 1 || m_window->layoutMode() == 2);
    decideLocalizerLines();
}

// Localizer lines are drawn when they are wanted and the patient has
// localizers for the box. Whether it has is known only once the loader has
// analysed the series that hold them, which may come after the box got its
// list (the key-object box holds none of them): so this is decided again on
// every new series list of the patient. True when the lines were switched on.
bool ZeGridBoxItem::decideLocalizerLines()
{
    bool localizerLines = false;
    if (m_localizerShown || m_initialLocalizerShown)
        localizerLines = hasLocalizers();
    if (localizerLines == m_localizerShown)
        return false;
    if (m_window)
        m_window->updateLocalizerCheckBoxes(localizerLines);
    m_localizerShown = localizerLines;
    return localizerLines;
}

void ZeGridBoxItem::setCurrentSeries(int n)
{
    m_currentSeries = n;
    if (n >= 0 && n < m_seriesList.size() && !m_seriesList.at(n)->isEmpty())
        m_currentStudyUid = m_seriesList.at(n)->first()->studyInstanceUid();
    else
        m_currentStudyUid.clear();
}

void ZeGridBoxItem::reloadAll(int patientIndex, int seriesNumber, bool keep)
{
    m_closing = false;
    const int mode = m_window ? m_window->layoutMode() : 0;
    if (!keep) {
        resetFlags();
        setCurrentSeries(0);
        resetViewState();
        syncDisplayTogglesWithWindow();
        m_reloadOnResize = true;
        m_patientIndex = patientIndex;
        m_seriesNumber = seriesNumber;

        // The host's copy is the box's own: what the box does not keep is freed.
        SeriesLists source = m_window ? m_window->clonePatientSeries(patientIndex) : SeriesLists();
        SeriesLists chosen;
        if (seriesNumber != -1) {
            if (seriesNumber >= 0 && seriesNumber < source.size())
                chosen.append(source.takeAt(seriesNumber));
        } else if (mode == 1) {
            SeriesLists keyObjects;
            for (int i = source.size() - 1; i >= 0; --i) {
                if (isKeyObjectSeries(source.at(i)))
                    keyObjects.prepend(source.takeAt(i));
            }
            if (boxNumber() == 0) {
                chosen = keyObjects;
            } else {
                chosen = source;
                source = keyObjects;
            }
        } else {
            chosen = source;
            source.clear();
        }
        deleteSeriesLists(source);
        setSeriesList(chosen, true);
        updateBarButtons();
    }

    // The all-series entry of every box can be chosen, but in the box that
    // shows all series already (the key-object box of layout mode 1 keeps its own).
    if (m_window) {
        const QList<QAction*> entries = seriesEntries();
        if (!entries.isEmpty())
            entries.first()->setVisible(true);
        for (ZeGridBoxItem* box : m_window->gridBoxes()) {
            if (box && !(mode == 1 && box->boxNumber() == 0))
                box->updateAllSeriesEntry();
        }
    }

    if (!keep)
        initLayout();

    if (m_window && m_window->currentUserLevel() == 1) {
        for (ZeGridBoxItem* box : m_window->gridBoxes()) {
            if (box)
                box->updateLinkButton();
        }
    }

    tag_BUFFER_ELEMENT first;
    first.iFrameNumber = -1;
    if (!m_seriesList.isEmpty() && !m_seriesList.first()->isEmpty())
        first = nodeElement(m_seriesList.first()->first());
    updateLayout(first.sSOP, first.iFrameNumber, first.sType, false, false);
    resetView(1);
    updateBoxIdentity();

    if (m_window) {
        if (previewsForAllBoxes(m_window))
            m_window->createPreviewsToolbox(false);
        else if (mode == 1)
            m_window->createPreviewsToolbox(true);
    }
    emit firstLayoutChanged();

    if (!keep && (m_linkedBox || m_linkingBox) && needInformation()) {
        m_sortMode = 7;
        askInformation();
    }
    initWindowTools();
}

int ZeGridBoxItem::seriesIndexOfExpansion(const tag_ESPANSION& record) const
{
    const ZeDicomDirNode* node = findNodeOfElement(record.element);
    if (!node && !record.previousElement.sSOP.isEmpty())
        node = findNodeOfElement(record.previousElement);
    if (!node)
        return -1;
    for (int s = 0; s < m_seriesList.size(); ++s) {
        const QList<ZeDicomDirNode*>* series = m_seriesList.at(s);
        if (!series->isEmpty() && series->first()->seriesIndex() == node->seriesIndex())
            return s;
    }
    return -1;
}

void ZeGridBoxItem::rebuildPreviewsAfterRefresh()
{
    if (!m_window)
        return;
    if (m_window->layoutMode() == 1)
        m_window->createPreviewsToolbox(this);
    else if (previewsForAllBoxes(m_window))
        m_window->createPreviewsToolbox(false);
}

void ZeGridBoxItem::refreshSeriesList(SeriesLists lists, tag_ESPANSION record)
{
    // The lists are this box's own copy: whatever path is taken, they are
    // either kept or freed here.
    if (m_closing) {
        deleteSeriesLists(lists);
        return;
    }
    const int mode = m_window ? m_window->layoutMode() : 0;
    const int expanded = seriesIndexOfExpansion(record);
    if (expanded < 0) {
        // Not a series of this box: only the menus follow the new list, and
        // the localizers it may have brought to light.
        if (m_window)
            m_window->createPreviewsBarListMenuActions();
        delete m_seriesMenu.data();
        ensureSeriesMenu();
        deleteSeriesLists(lists);
        if (decideLocalizerLines() && !m_seriesList.isEmpty()) {
            // The controller asks for the localizers with the box's page.
            for (ZeGridItem* cell : allGridItems())
                cell->setLocalizerMode(true);
            if (m_loadingFirstTime)
                emit firstLayoutChanged();
            else
                emit layoutChanged();
        }
        return;
    }
    const bool current = expanded == m_currentSeries;
    const int kind = record.iKind;
    const bool pageStays = !current && kind != tag_ESPANSION::Localizer;
    if (pageStays) {
        deleteLayoutArrays();
    } else {
        m_reloadOnResize = false;
        stopCine();
        resetBox();
        resetFlags();
        setCurrentSeries(0);
        resetViewState();
    }

    assignSeriesList(&lists);
    if (m_window)
        m_window->createPreviewsBarListMenuActions();
    delete m_seriesMenu.data();
    initLayout();

    ZeGridBoxItem* checkBox = nullptr;
    const bool checks = m_window && (mode == 1 || previewsForAllBoxes(m_window));
    if (mode == 1)
        checkBox = this;

    if (pageStays) {
        ensureSeriesMenu();
        tag_BUFFER_ELEMENT kept;
        if (checks)
            kept = m_window->getCheckedPreview(checkBox);
        rebuildPreviewsAfterRefresh();
        if (m_window && !kept.sSOP.isEmpty()) {
            m_window->checkPreview(kept, nullptr);
            m_window->centerPreview(kept);
        }
        if (m_loadingFirstTime)
            emit firstLayoutChanged();
        else
            emit layoutChanged();
        return;
    }

    const QList<ZeDicomDirNode*> nodes = currentNodes();
    ZeDicomDirNode* firstNode = nodes.isEmpty() ? nullptr : nodes.first();
    tag_BUFFER_ELEMENT target = record.element;
    if ((kind == tag_ESPANSION::Mammography || (kind == tag_ESPANSION::Localizer && !current)) && firstNode)
        target = nodeElement(firstNode);
    updateLayout(target.sSOP, target.iFrameNumber, target.sType, false, false);
    resetView(1);
    centerOn(getCurrentViewGeometry(target.sSOP, target.iFrameNumber, target.sType).center());

    rebuildPreviewsAfterRefresh();
    if (m_window) {
        if (current) {
            if (checks)
                m_window->checkPreview(record.element, checkBox);
            m_window->centerPreview(record.element);
        } else {
            if (checks)
                m_window->checkPreview(firstNode, checkBox);
            m_window->centerPreview(firstNode);
        }
    }
    if (m_loadingFirstTime)
        emit firstLayoutChanged();
    else
        emit currentLayoutChanged();
}

void ZeGridBoxItem::sortImages()
{
    sortSeriesNodes(&m_seriesList, m_sortMode);
    reloadAll(m_patientIndex, 0, true);
    if (m_window)
        m_window->stopProgressIndicator();
}

// ---- Resets --------------------------------------------------------------------

void ZeGridBoxItem::resetBox()
{
    m_progressTimer.stop();
    cleanChildItems();
    deleteLayoutArrays();
    m_selectionCell = nullptr;
    if (m_currentImage) {
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    delete m_cineTimer.data();
    m_cineRunning = false;
    m_currentElement = tag_BUFFER_ELEMENT();
    m_currentElement.iFrameNumber = -1;
    m_currentElement.iIndex = -1;
    deleteSeriesLists(m_seriesList);
}

void ZeGridBoxItem::resetFlags()
{
    // Through the setters: the window's commands that a state held come back.
    setLoading(false);
    m_loadingSeriesForPrint = false;
    setLoadingOtherBox(false);
    m_singleCellView = false;
}

void ZeGridBoxItem::resetViewState()
{
    m_currentElement = tag_BUFFER_ELEMENT();
    m_currentElement.iFrameNumber = -1;
    m_currentElement.iIndex = -1;
}

void ZeGridBoxItem::deleteLayoutArrays()
{
    m_computedLayouts.clear();
    m_currentLayouts.clear();
    m_savedLayouts.clear();
    m_previousLayouts.clear();
}

// ---- Series menu ----------------------------------------------------------------

void ZeGridBoxItem::ensureSeriesMenu()
{
    if (m_seriesMenu)
        return;
    QMenu* menu = createPreviewsMenu();
    if (!menu)
        return;
    setSeriesMenu(menu);
    if (m_previewsButton)
        m_previewsButton->setMenu(menu);
    updateLinkMenu();
    update();
}

void ZeGridBoxItem::refreshPreviewInSeriesMenu(const tag_BUFFER_ELEMENT& element, const QImage& preview,
                                               const QString& text, int number)
{
    const QList<QAction*> entries = seriesEntries();
    for (QAction* entry : entries) {
        tag_BUFFER_ELEMENT e;
        if (!entryElement(entry, &e) || !sameElement(e, element))
            continue;
        const QImage icon = preview.scaled(int(0.2 * width()), height(), Qt::KeepAspectRatio,
                                           Qt::FastTransformation);
        entry->setIcon(QIcon(QPixmap::fromImage(icon)));
        entry->setProperty("seriesNumber", number);
        entry->setText(text);
    }
}

void ZeGridBoxItem::refreshSeriesMenu(QList<ZeGridBoxItem*> boxes)
{
    const QList<QAction*> entries = seriesEntries();
    for (ZeGridBoxItem* box : boxes) {
        if (!box || box == this)
            continue;
        for (QAction* other : box->seriesEntries()) {
            if (!other->isChecked())
                continue;
            for (QAction* entry : entries) {
                if (sameSeriesEntry(entry, other))
                    entry->setEnabled(false);
            }
        }
    }
}

void ZeGridBoxItem::updateCurrentMenuActions()
{
    const QList<QAction*> entries = seriesEntries();
    for (QAction* entry : entries)
        entry->setEnabled(true);
    if (!m_window)
        return;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    for (QAction* entry : entries) {
        for (ZeGridBoxItem* box : boxes) {
            if (!box)
                continue;
            for (QAction* other : box->seriesEntries()) {
                if (other->isChecked() && sameSeriesEntry(entry, other))
                    entry->setEnabled(false);
            }
        }
    }
    updateAllSeriesEntry();
}

void ZeGridBoxItem::updateAllSeriesEntry()
{
    QAction* all = m_allSeriesAction.data();
    if (!all || !seriesEntries().contains(all))
        return;
    const bool showsAll = showsAllSeries();
    all->setChecked(showsAll);
    all->setEnabled(!showsAll);
}

bool ZeGridBoxItem::showsAllSeries() const
{
    if (m_seriesNumber == -1)
        return !m_seriesList.isEmpty();
    // Not loaded yet: the main box will show the whole study.
    const bool bookmarks = m_window && m_window->layoutMode() == 1;
    return m_seriesNumber == -2 && (boxNumber() == 0 || (bookmarks && boxNumber() == 1));
}

void ZeGridBoxItem::updatePreviewsMenu(int index)
{
    if (index == boxNumber() || !m_window)
        return;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    ZeGridBoxItem* box = boxes.value(index);
    if (!box)
        return;
    const QList<QAction*> entries = seriesEntries();
    const QList<QAction*> others = box->seriesEntries();
    for (int i = 0; i < entries.size() && i < others.size(); ++i)
        entries.at(i)->setEnabled(others.at(i)->isEnabled());
    // Whether the whole study can come back depends on this box alone.
    updateAllSeriesEntry();
}

void ZeGridBoxItem::updateFirstGridBox()
{
    const QList<QAction*> entries = seriesEntries();
    if (entries.isEmpty())
        return;
    QAction* all = entries.first();
    QAction* checked = nullptr;
    for (QAction* entry : entries) {
        if (entry->isChecked()) {
            checked = entry;
            break;
        }
    }
    if (checked != all)
        return;
    all->setChecked(false);
    const tag_BUFFER_ELEMENT preview = m_window ? m_window->getCheckedPreview(this) : tag_BUFFER_ELEMENT();
    QAction* chosen = entries.value(1);
    for (int i = 1; i < entries.size() && !preview.sSOP.isEmpty(); ++i) {
        tag_BUFFER_ELEMENT e;
        if (entryElement(entries.at(i), &e) && sameElement(e, preview)) {
            chosen = entries.at(i);
            break;
        }
    }
    if (chosen) {
        loadSeriesOnBox(chosen);
        m_allSeriesBeforeSplit = true;
    }
}

void ZeGridBoxItem::restoreAllSeries()
{
    if (!m_allSeriesBeforeSplit || !m_allSeriesAction)
        return;
    m_allSeriesAction->setEnabled(true);
    loadSeriesOnBox(m_allSeriesAction);
}

// ---- Steps of later topics that the reloads call ----------------------------------------


// The bar follows the series the box was given: the display-mode button
// names the mode of the first series (or goes with the dump button when
// there is none), and the buttons of the advanced bar are shown for it.
void ZeGridBoxItem::updateBarButtons()
{
    updateDisplayModeButton();
    showAdvancedBar(m_window && m_window->currentUserLevel() == 1);
}
