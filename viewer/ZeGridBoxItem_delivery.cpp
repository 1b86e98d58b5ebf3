// Delivery of loaded images to a box: the answers of the controller, the
// placement of one image in its cell with the automatic hanging of
// mammography and craniofacial images, and the print and export collectors.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeUtilities.h"
#include "ZeView.h"


namespace {

// Compared in loadingExamsForExport, which leaves nodes of this record type out of an exam export.
const QString StructuredReportType = QStringLiteral("SR DOCUMENT");
// DICOM storage class of 3D craniofacial X-ray images; the craniofacial hanging touches no other
// class.
const QString CraniofacialSopClass = QStringLiteral("1.2.840.10008.5.1.4.1.1.13.1.2");

// Builds the key by which recordFlip both looks up and stores a change, so the two always agree on
// what identifies an image. The image must not be null.
tag_BUFFER_ELEMENT elementOfImage(const ZeDicomImage* image)
{
    tag_BUFFER_ELEMENT e;
    e.sSOP = image->sopInstanceUid();
    e.iFrameNumber = image->frameNumber();
    e.iIndex = image->originalNumber();
    e.sType = image->directoryRecordType();
    return e;
}

} // namespace

// Null when the box has no window, so callers have to check.
QThread* ZeGridBoxItem::cacheThread() const
{
    return m_window ? m_window->cacheThread() : nullptr;
}

void ZeGridBoxItem::emitLayoutChange()
{
    if (m_loadingFirstTime)
        emit firstLayoutChanged();
    else
        emit layoutChanged();
}

// ---- Answers of the loader -------------------------------------------------------

void ZeGridBoxItem::manageImages(QList<ZeDicomImage*> list)
{
    if (m_window)
        m_window->stopProgressIndicator();
    m_reloadOnResize = true;
    // The flag drops before the signal, so a directly connected slot that looks at the box finds
    // the load already finished.
    if (m_loadingNewPatient) {
        m_loadingNewPatient = false;
        emit isLoadingNewPatient(false, boxNumber());
    }
    // Before placing, a still or video box lets go of every image outside the
    // view and its half-view margins.
    if (m_currentMode != Cine)
        removeChildItems(getCurrentViewGridItems(Still, true), false);
    bool placedAny = false;
    for (ZeDicomImage* image : list) {
        if (!image)
            continue;
        ZeGridItem* cell = getGridItem(image);
        // A cell that already shows an image keeps it, so a repeated delivery changes nothing.
        // placeImage must stay left of the "||": the other way round, the first success would
        // short-circuit the rest and only one image would be placed.
        if (cell && !cell->dicomImage())
            placedAny = placeImage(image, cell) || placedAny;
    }
    // An answer that fills nothing ends the wait as well: the loader has
    // nothing more for the cells still empty.
    if (placedAny) {
        followLoadingProgress();
    } else {
        m_progressTimer.stop();
        endLoadingStates();
    }
    // An answer may fill only part of the cine cells; the bar is then put in its waiting state.
    if (m_currentMode == Cine) {
        enablePlayCinebar(true);
        if (!allCineCellsLoaded())
            setCineBarWaiting();
    }
    // The framed cell may have received its image just now, so the current image is read from it
    // again. This has to come before the window/level step below, which works on m_currentImage.
    if (m_selectionCell) {
        ZeDicomImage* selected = getImageAt(m_selectionCell.data());
        if (selected != m_currentImage)
            setCurrentImage(selected);
    }
    if (m_currentMode != Video && m_currentImage)
        setOriginalWindowLevel(m_currentImage);
}

// Puts a delivered image in a cell and brings it to the state the box remembers: measures first,
// then recorded changes, then automatic hanging. Returns the item the cell shows, which may differ
// from the one passed in, or null when an argument is null or the cell takes nothing.
ZeDicomImage* ZeGridBoxItem::placeImage(ZeDicomImage* image, ZeGridItem* cell)
{
    if (!image || !cell)
        return nullptr;
    cell->stopProgressIndicator();
    cell->setLocalizerMode(m_localizerShown);
    if (m_localizerShown && !image->isNotOnMedium())
        addLocalizerLines(image);
    cell->removeItems();
    // Set on the delivered image ahead of setImage, so the cell is given an image already out of
    // ten-bit mode.
    if (m_viewportBits == 8)
        image->setTenBitMode(false);
    const int user = m_window ? m_window->currentUserLevel() : 0;
    const bool naturalSize = image->isInBufferList(m_naturalSizeList);
    // The cell shows a copy when the image belongs to another item; the
    // box's reference and every later step go to the item the cell shows.
    ZeDicomImage* placed = cell->setImage(image, image->localizerImage(), m_currentMode, user, naturalSize);
    // No reference has been taken yet, so there is none to give back on this path.
    if (!placed)
        return nullptr;
    placed->addRef();
    // Measures already on the image are not applied a second time.
    if (placed->measuresApplied())
        clearUnmeasuredRegions(placed);
    else
        applyMeasures(placed);
    // Recorded changes come before the hanging, because arrangeMammographyOrientation asks whether
    // a flip is already on and must see the replayed ones.
    applyChanges(placed, tag_CHANGES::All, true);
    arrangeMammographyOrientation(placed);
    arrangeCraniofacialOrientation(placed);
    return placed;
}


// Ends a print request started by loadingImagesForPrint. Only a full list reaches the printer; a
// list cut short by memory gives a warning, and other stops give no message. The indicator, the
// flags and the cursor are reset in all these cases.
void ZeGridBoxItem::managePrint(QList<ZeDicomImage*> list, bool isFullList, ZeThread::StopMode stopMode)
{
    if (isFullList) {
        for (ZeDicomImage* image : list) {
            if (!image)
                continue;
            // The reference is taken for the print side and is not released in this method.
            image->addRef();
            applyChanges(image, tag_CHANGES::All, false);
        }
        if (m_window)
            m_window->addSeriesOnPrinter(list);
    } else if (stopMode == ZeThread::ListIncomplete && m_window) {
        m_window->showMessage(QStringLiteral("WARNING"), tr("The memory is not available to print the series"));
    }
    if (m_window) {
        m_window->stopProgressIndicator();
        // loadingImagesForPrint flagged every box of the window, not just this one, so all of them
        // are cleared here.
        const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
        for (ZeGridBoxItem* box : boxes) {
            if (box && box->m_loadingSeriesForPrint)
                box->setLoadingSeriesForPrint(false);
        }
    }
    // Puts back the cursor saved when the request was made.
    if (m_view)
        m_view->setCursor(m_lastCursor);
}

// Export counterpart of managePrint. A full list goes to the movie export; a ListPartial stop does
// nothing here, and any other stop finishes the export.
void ZeGridBoxItem::manageExport(QList<ZeDicomImage*> list, bool isFullList, ZeThread::StopMode stopMode)
{
    if (isFullList) {
        for (ZeDicomImage* image : list) {
            if (!image)
                continue;
            image->addRef();
            applyChanges(image, tag_CHANGES::All, false);
        }
        if (m_window)
            m_window->addImageOnMovie(list, m_exportDir);
    } else if (stopMode != ZeThread::ListPartial && m_window) {
        // The export ends here, without exportDone.
        m_window->finishVideoExport();
        if (stopMode == ZeThread::ListIncomplete)
            m_window->showMessage(QStringLiteral("WARNING"), tr("The memory is not available to export the series"));
    }
}

// Reduces the box's memory use after a shortage. False means the box was already in low memory and
// nothing more was done; true means the shortage was handled, or that the box was deleted while
// the message was open, so a caller must not assume the box still exists.
bool ZeGridBoxItem::manageLowMemory()
{
    // A shortage while the box already runs on one image cannot be helped.
    if (m_lowMemory)
        return false;
    // Set before the message is shown: a second shortage reported from the message's event loop
    // then returns at once instead of opening another message.
    m_lowMemory = true;
    if (m_window)
        m_window->setLowMemory(true);
    if (m_currentMode == Cine)
        removeChildItems(getCurrentViewGridItems(Cine, true), false);
    // A box already at one row and one column loses no cells, so its user gets no message.
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const bool oneCell = layout.rows == 1 && layout.cols == 1;
    if (m_window && m_window->mainWindowVisible() && !oneCell) {
        // The message's event loop may close the window, and the box with it.
        QPointer<ZeGridBoxItem> self(this);
        m_window->showMessage(QStringLiteral("WARNING"),
                              tr("The memory is not available to view the current series on multigrid"));
        if (!self)
            return true;
    }
    if (m_currentMode == Still) {
        m_singleCellView = true;
        // The bar stays disabled while its range and position change; the end of the method
        // decides whether it may be used again.
        if (m_scrollBar)
            m_scrollBar->setEnabled(false);
        if (m_scrollBar)
            m_scrollBar->setSliderValid(false);
        emit scrollBarDown(scrollPositionCount(currentNodes().size(), 1, 1));
        // The cell under the selection frame, else the current element's
        // cell, else the first cell.
        ZeGridItem* cell = getGridItem(m_selectionCell.data());
        if (!cell) {
            const QList<ZeGridItem*> cells = allGridItems();
            for (ZeGridItem* candidate : cells) {
                if (sameElement(candidate->element(), m_currentElement)) {
                    cell = candidate;
                    break;
                }
            }
            if (!cell && !cells.isEmpty())
                cell = cells.first();
        }
        if (cell) {
            // Slider positions count from 1 and series indexes from 0: the cell with index 11 puts
            // the slider on 12.
            moveSliderTo(cell->seriesIndex() + 1);
            setSingleGrid(cell);
        }
    }
    emit layoutChanged();
    if (m_scrollBar) {
        // The bar comes back only when no load is running and the box has a series to scroll.
        const bool busy =
            m_loadingNewPatient || m_loadingOtherBox || m_loadingSeriesForPrint || m_loadingSeriesOnBox;
        m_scrollBar->setEnabled(!busy && !m_seriesList.isEmpty());
    }
    return true;
}

// ---- Automatic hanging ------------------------------------------------------------

void ZeGridBoxItem::arrangeMammographyOrientation(ZeDicomImage* image)
{
    // Runs only for hanging type 0. Each image is arranged once, so a flip the user changes later
    // is not overruled when the image is placed again.
    if (!image || !m_window || !m_window->mammographyHanging() || m_window->mammographyHangingType() != 0)
        return;
    ZeDicom* dicom = image->dicom();
    if (!dicom || !image->isMammography() || image->isMammographyArranged())
        return;
    // Three attributes are tried in turn, and the first that is not blank decides.
    QString laterality = dicom->stringValue("Laterality").trimmed();
    if (laterality.isEmpty())
        laterality = dicom->stringValue("ImageLaterality").trimmed();
    if (laterality.isEmpty())
        laterality = dicom->stringValue("FrameLaterality", nullptr, true).trimmed();
    if (laterality.isEmpty()) {
        // Without a side there is nothing to decide; the mark keeps later placements from
        // searching again.
        image->setMammographyArranged(true);
        return;
    }
    // value() gives an empty string for a missing entry, which leads to no flip in that direction.
    const QStringList orientation = image->patientOrientation();
    const QString row = orientation.value(0);
    const QString column = orientation.value(1);
    bool horizontal = false;
    bool vertical = false;
    // Left image with row "A" and column "L": both tests hold, so it is flipped both ways. Right
    // image with row "P" and column "L": only the horizontal flip is wanted. A side other than L
    // or R gets no flip but is still marked as arranged.
    if (laterality == QLatin1String("L")) {
        horizontal = row.contains(QLatin1Char('A'));
        vertical = column.contains(QLatin1Char('H')) || column.contains(QLatin1Char('L'));
    } else if (laterality == QLatin1String("R")) {
        horizontal = row.contains(QLatin1Char('P'));
        vertical = column.contains(QLatin1Char('H')) || column.contains(QLatin1Char('R'));
    }
    // A flip that is already on, for instance from a replayed record, is left as it is.
    if (horizontal && !image->horizontalFlip())
        recordHorizontalFlip(image, true);
    if (vertical && !image->verticalFlip())
        recordVerticalFlip(image, true);
    image->setMammographyArranged(true);
}

void ZeGridBoxItem::arrangeCraniofacialOrientation(ZeDicomImage* image)
{
    if (!image || !m_window || !m_window->craniofacialHanging())
        return;
    ZeDicom* dicom = image->dicom();
    if (!dicom || image->isCraniofacialArranged())
        return;
    // Images of other classes are not marked, so this test runs again at each placement.
    if (dicom->stringValue("SOPClassUID").trimmed() != CraniofacialSopClass)
        return;
    // All three labels are read before either flip, so the second decision rests on the same state
    // as the first.
    const QString bottom = image->bottomOrientation();
    const QString left = image->leftOrientation();
    const QString right = image->rightOrientation();
    // "H" or "A" at the bottom asks for a vertical flip; "F" does not.
    if (!bottom.isEmpty() && (bottom.contains(QLatin1Char('H')) || bottom.contains(QLatin1Char('A'))))
        recordVerticalFlip(image, true);
    // Left "L" with right "R" is flipped, and so is left "P" with right "A". An "R" on the left,
    // or an empty label on either side, prevents it.
    if (!left.isEmpty() && !left.contains(QLatin1Char('R')) && !right.isEmpty() &&
        (right.contains(QLatin1Char('R')) || right.contains(QLatin1Char('A'))))
        recordHorizontalFlip(image, true);
    image->setCraniofacialArranged(true);
}

void ZeGridBoxItem::recordHorizontalFlip(ZeDicomImage* image, bool on)
{
    recordFlip(image, tag_CHANGES::HorizontalFlip, on);
}

void ZeGridBoxItem::recordVerticalFlip(ZeDicomImage* image, bool on)
{
    recordFlip(image, tag_CHANGES::VerticalFlip, on);
}

// Flips the image and keeps the box's record of it: one change per image
// while the flip is on; switching it off drops the record and replays the
// image's other changes.
void ZeGridBoxItem::recordFlip(ZeDicomImage* image, tag_CHANGES::Mode mode, bool on)
{
    // A placeholder is never mirrored.
    if (!image || image->isPlaceholder())
        return;
    // Any mode other than HorizontalFlip is handled as the vertical one.
    if (mode == tag_CHANGES::HorizontalFlip)
        image->setHorizontalFlip(on);
    else
        image->setVerticalFlip(on);
    if (!on) {
        // The record goes first; otherwise replaying all changes would switch the flip on again.
        removeChanges(image, mode);
        applyChanges(image, tag_CHANGES::All, true);
        return;
    }
    const tag_BUFFER_ELEMENT element = elementOfImage(image);
    // Switching on a flip that is already recorded adds no second record.
    for (const tag_CHANGES* change : m_changes) {
        if (change->mode == mode && sameElement(element, *change))
            return;
    }
    // m_changes holds the new record as a raw pointer, so it must outlive this call.
    auto* change = new tag_CHANGES;
    static_cast<tag_BUFFER_ELEMENT&>(*change) = element;
    change->mode = mode;
    m_changes.append(change);
}

// ---- Print and export requests ---------------------------------------------------------

// Asks for the images of an export, with the progress dialog and a busy cursor.
void ZeGridBoxItem::requestExport(const QList<tag_BUFFER_ELEMENT>& list)
{
    if (m_window)
        m_window->showProgressDialog(boxNumber(), list.size(), true,
                                     tr("Exporting images") + QStringLiteral("..."));
    if (m_view) {
        m_lastCursor = m_view->cursor();
        m_view->setCursor(Qt::WaitCursor);
    }
    // Emitted last, so the dialog and the busy cursor are in place even if the answer comes within
    // the signal.
    emit requestImagesForExport(list);
}

// Collects every series of the box, without its structured reports.
void ZeGridBoxItem::loadingExamsForExport()
{
    QList<tag_BUFFER_ELEMENT> list;
    for (const auto* series : m_seriesList) {
        for (const ZeDicomDirNode* node : *series) {
            if (node->directoryRecordType() != StructuredReportType)
                list.append(nodeElement(node));
        }
    }
    requestExport(list);
}

// Takes the current series only, with no filter on the record type.
void ZeGridBoxItem::loadingImagesForExport()
{
    QList<tag_BUFFER_ELEMENT> list;
    for (const ZeDicomDirNode* node : currentNodes())
        list.append(nodeElement(node));
    requestExport(list);
}

// Flags all boxes of the window as loading before the request goes out. In the reverse order, an
// answer arriving within the signal would have its reset in managePrint undone by the flags set
// afterwards.
void ZeGridBoxItem::loadingImagesForPrint()
{
    if (m_window) {
        const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
        for (ZeGridBoxItem* box : boxes) {
            if (box && !box->m_loadingSeriesForPrint)
                box->setLoadingSeriesForPrint(true);
        }
    }
    QList<tag_BUFFER_ELEMENT> list;
    for (const ZeDicomDirNode* node : currentNodes())
        list.append(nodeElement(node));
    if (m_window)
        m_window->showProgressIndicator(boxNumber(), tr("Loading images to print preview"));
    if (m_view) {
        // Kept for managePrint, which restores it.
        m_lastCursor = m_view->cursor();
        m_view->setCursor(Qt::WaitCursor);
    }
    emit requestImagesForPrint(list);
}

// ---- Steps of other topics that the delivery calls, in their least form ----------------



bool ZeGridBoxItem::allCineCellsLoaded()
{
    // With no cells at all the answer is true, so manageImages does not put the cine bar in its
    // waiting state.
    const QList<ZeGridItem*> cells = getCurrentViewGridItems(Cine, false);
    for (ZeGridItem* cell : cells) {
        if (!cell->dicomImage())
            return false;
    }
    return true;
}
