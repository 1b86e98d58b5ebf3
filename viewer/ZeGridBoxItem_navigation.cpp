// Current element and navigation of a box: moving to an element, the scroll
// range, the single-cell view, the cine step and the linked boxes.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZePlayCineBar.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QAction>
#include <QBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <cmath>

// ---- Scroll range ---------------------------------------------------------------------

// One scroll position (a page of the bar) per page row.
void ZeGridBoxItem::setScrollPositions(int positions)
{
    // Sets the bar's range to a number of page rows; zero and one both give a bar that has nowhere
    // to go.
    if (!m_scrollBar)
        return;
    // The bar keeps its range for a single page: a series of one page
    // would otherwise show the handle on a page of the series before.
    if (positions <= 1)
        m_scrollBar->setRange(0, 0);
    m_scrollBar->setSliderValid(false);
    m_scrollBar->setSlider(positions);
}

// `position` counts the page rows from 1.
void ZeGridBoxItem::moveSliderTo(int position)
{
    if (m_scrollBar)
        m_scrollBar->moveSliderTo(position);
}

// Gives 0 for an element that is in none of the series. The series index is meaningful only after
// a successful search, so the result is tested first.
int ZeGridBoxItem::seriesSizeOf(const tag_BUFFER_ELEMENT& element) const
{
    int s = 0;
    if (!findElementPosition(element.sSOP, element.iFrameNumber, element.sType, &s, nullptr))
        return 0;
    return m_seriesList.at(s)->size();
}

// ---- Current element --------------------------------------------------------------------

void ZeGridBoxItem::updateLayout(QString sSOP, int iFrameNumber, QString sType, bool moveTo, bool force)
{
    // A new layout ends the low-memory state, in the window as well as in the box; showRowTarget()
    // reads the flag during cine steps.
    if (m_lowMemory) {
        if (m_window)
            m_window->setLowMemory(false);
        m_lowMemory = false;
    }
    int s = 0;
    int n = 0;
    // An element that is not found leaves the series and m_currentElement alone. The mode is then
    // chosen from the series already current, and the scroll range is made for a count of 0.
    const bool found = findElementPosition(sSOP, iFrameNumber, sType, &s, &n);
    // Must come before currentNodes() and the layout lookup below, which both depend on the
    // current series.
    if (found)
        setCurrentSeries(s);
    ensureSeriesMenu();

    const QList<ZeDicomDirNode*> nodes = currentNodes();
    const ZeDicomDirNode* first = nodes.isEmpty() ? nullptr : nodes.first();
    // Video is tested first, so force has no effect on it. For the rest the two flags are
    // compared: multi-frame without force and single images with force differ and give cine;
    // multi-frame with force and single images without it are equal and give the still grid. An
    // empty series ends up as still too.
    if (first && first->mpegVideo()) {
        m_currentMode = Video;
        showVideoBars();
    } else if (first && (first->multiFrame() != force)) {
        // Force shows a multi-frame object as a grid of its frames and a
        // series of single images as a cine loop.
        m_currentMode = Cine;
        showCineBars();
    } else {
        m_currentMode = Still;
        showDisplayBars();
    }

    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const int count = found ? m_seriesList.at(s)->size() : 0;
    // The range is set before the slider moves, because the new position has to lie inside it.
    setScrollPositions(scrollPositionCount(count, layout.rows, layout.cols));
    // This uses m_currentElement as it is on entry, since the assignment comes after it. A caller
    // that asks for the move sets the element first, as toggleSingleCellView() does through
    // updateCurrentElement().
    if (moveTo)
        scrollToCurrentElement();
    if (found)
        m_currentElement = nodeElement(m_seriesList.at(s)->at(n));
}

void ZeGridBoxItem::scrollToCurrentElement()
{
    // At least one column, because a series without a layout entry gives a default layout and the
    // next line divides by this. With 3 columns, index 7 gives 7 / 3 + 1 = 3, the third row.
    const int cols = qMax(1, m_currentLayouts.value(m_currentSeries).cols);
    moveSliderTo(m_currentElement.iIndex / cols + 1);
}

void ZeGridBoxItem::updateCurrentElement(QString sSOP, int iFrameNumber, QString sType)
{
    // The search goes by UID, frame and type, with the index given as 0; the stored element is
    // made from the node that was found. If there is none, the current element stays.
    if (ZeDicomDirNode* node = findNodeOfElement({sSOP, iFrameNumber, 0, sType, 0, 0}))
        m_currentElement = nodeElement(node);
}

void ZeGridBoxItem::setSelectedElement()
{
    if (!m_selectionCell)
        return;
    tag_BUFFER_ELEMENT element;
    ZeGridItem* cell = getGridItem(m_selectionCell.data());
    // The image is asked first. A cell that has no image yet still knows its element, so a
    // selection made during loading is recorded as well.
    if (ZeDicomImage* image = getImageAt(m_selectionCell.data())) {
        element.sSOP = image->sopInstanceUid();
        element.iFrameNumber = image->frameNumber();
        element.sType = image->directoryRecordType();
        // The cell knows the place in the series; the image's own number stands in when no cell is
        // found.
        element.iIndex = cell ? cell->seriesIndex() : image->originalNumber();
    } else if (cell) {
        element = cell->element();
    }
    // With neither image nor cell the UID is still empty, and the former view element is kept.
    if (!element.sSOP.isEmpty())
        setViewElement(element);
}

void ZeGridBoxItem::setGridThickness(double thickness)
{
    // An unchanged thickness returns here and saves the resize of the scene. Without a view the
    // new value is just stored.
    if (thickness == m_gridThickness)
        return;
    m_gridThickness = thickness;
    if (m_view)
        resizeScene();
}

QRectF ZeGridBoxItem::pageTopOfImage(ZeDicomImage* image)
{
    ZeGridItem* cell = getGridItem(image);
    if (!cell)
        return QRectF();
    // The rectangle of a page whose first cell holds the image, grid lines included. There is one
    // line more than there are cells: 2 columns of width 100 with lines of 2 give 3 * 2 + 2 * 100
    // = 206.
    const double s = m_gridThickness;
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const QPointF topLeft = cell->scenePos() - QPointF(s, s);
    return QRectF(topLeft.x(), topLeft.y(), (layout.cols + 1) * s + layout.cols * layout.cellWidth,
                  (layout.rows + 1) * s + layout.rows * layout.cellHeight);
}

// ---- Steps through the series -----------------------------------------------------------

namespace {

// neighbourSeries() passes over a series that begins with this type, and a row step that would
// land on such an element tries another series instead.
const QString structuredReport = QStringLiteral("SR DOCUMENT");

} // namespace

// Finds the next series in the given direction, going round at the ends, or gives -1. A series
// returned here has at least one node, which lets the callers take its first or last page without
// a test.
int ZeGridBoxItem::neighbourSeries(int direction) const
{
    const int count = m_seriesList.size();
    if (count < 2)
        return -1;
    const int current = qBound(0, m_currentSeries, count - 1);
    // One pass at most: when every other series is a report, the box stays.
    for (int step = 1; step < count; ++step) {
        // The remainder is made positive before it is used, as C++ keeps the sign: from series 0
        // of 4 going back one, -1 % 4 is -1, then + 4 and % 4 give 3.
        const int candidate = ((current + direction * step) % count + count) % count;
        const QList<ZeDicomDirNode*>* series = m_seriesList.at(candidate);
        if (series->isEmpty() || series->first()->directoryRecordType() == structuredReport)
            continue;
        return candidate;
    }
    return -1;
}

void ZeGridBoxItem::refreshIdentityOfSingleBox()
{
    if (m_window && m_window->numberOfMainBoxes() == 1)
        updateBoxIdentity();
}

void ZeGridBoxItem::getNextImagesId()
{
    // A row step ends a measurement in progress, even when it goes nowhere.
    resetMeasureBool();
    if (m_loadingNewPatient || m_loadingSeriesOnBox || m_loadingOtherBox || m_seriesList.isEmpty() ||
        m_currentElement.sSOP.isEmpty() || m_currentElement.iFrameNumber < 0)
        return;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    // While images are loading, a cine loop does not step at all, and neither does a box whose
    // node at the current frame number is multi-frame.
    if (m_loadingImages) {
        const ZeDicomDirNode* atFrame = nodes.value(m_currentElement.iFrameNumber);
        if (m_currentMode == Cine || (atFrame && atFrame->multiFrame()))
            return;
    }
    if (m_askingInformation || m_loadingSeriesForPrint)
        return;

    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const int cols = qMax(1, layout.cols);
    const int p = m_currentElement.iIndex;
    const int n = nodes.size();
    const ZeDicomDirNode* target = nullptr;
    // Moves down one row, but only while something lies beyond the present page. With 10 nodes in
    // 2 rows of 3, index 3 gives 3 + 6 = 9 < 10 and the target is 6; from 6, 12 is past the end
    // and the next series is tried.
    if (p + layout.rows * cols < n)
        target = nodes.value(p + cols);
    int s = 0;
    if (!target ||
        !findElementPosition(target->referencedSopInstanceUid(), target->frameNumber(),
                             target->directoryRecordType(), &s, nullptr) ||
        target->directoryRecordType() == structuredReport) {
        // A cine loop stops at its last frame instead of running on into the next series.
        if (m_currentMode != Cine)
            getNextSeriesId();
        return;
    }

    // Announced before the view moves, with the page count of the target's own series.
    emit scrollBarDown(scrollPositionCount(m_seriesList.at(s)->size(), layout.rows, layout.cols));
    showRowTarget(target, true);
}

void ZeGridBoxItem::getPreviousImagesId()
{
    resetMeasureBool();
    if (m_loadingNewPatient || m_loadingSeriesOnBox || m_seriesList.isEmpty() ||
        m_currentElement.sSOP.isEmpty() || m_currentElement.iFrameNumber < 0)
        return;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (m_loadingImages) {
        const ZeDicomDirNode* atFrame = nodes.value(m_currentElement.iFrameNumber);
        if (m_currentMode == Cine && atFrame && atFrame->multiFrame())
            return;
    }
    if (m_askingInformation || m_loadingSeriesForPrint)
        return;

    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const int cols = qMax(1, layout.cols);
    const int p = m_currentElement.iIndex;
    const ZeDicomDirNode* target = nullptr;
    // Going back needs just a whole row above: with 3 columns, index 3 leads to 0, and from 0
    // there is no target, so the previous series is tried.
    if (p - cols >= 0)
        target = nodes.value(p - cols);
    int s = 0;
    if (!target ||
        !findElementPosition(target->referencedSopInstanceUid(), target->frameNumber(),
                             target->directoryRecordType(), &s, nullptr) ||
        target->directoryRecordType() == structuredReport) {
        // As with steps forward, a cine loop stays in its series and stops at the first frame.
        if (m_currentMode != Cine)
            getPreviousSeriesId();
        return;
    }

    emit scrollBarUp(scrollPositionCount(m_seriesList.at(s)->size(), layout.rows, layout.cols));
    showRowTarget(target, false);
}

// The row step's last part: the target becomes the current element, framed
// and on view, and the page asks for its images (a cine loop's frame only
// moves the frame, and the position slider one step with it).
void ZeGridBoxItem::showRowTarget(const ZeDicomDirNode* target, bool forward)
{
    const QString sop = target->referencedSopInstanceUid();
    const QString type = target->directoryRecordType();
    // Both conditions are needed: a multi-frame object shown as a still grid takes the path below,
    // which lets the page load its images.
    if (target->multiFrame() && m_currentMode == Cine) {
        if (m_cineSlider && m_cineSlider->isVisible()) {
            if (forward)
                m_cineSlider->nextStep();
            else
                m_cineSlider->previousStep();
        }
        centerOn(getCurrentViewGeometry(sop, target->frameNumber(), type).center());
        m_currentElement = nodeElement(target);
        itemSelection(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType);
        // A cine step normally leaves the cells alone, as a rebuild per frame would be wasted
        // work. With low memory set, the cells are gone through and the layout announced here too.
        if (m_lowMemory) {
            removeChildItems(getCurrentViewGridItems(m_currentMode, true), false);
            emit layoutChanged();
        }
        return;
    }
    updateCurrentElement(sop, target->frameNumber(), type);
    centerOn(getCurrentViewGeometry(sop, target->frameNumber(), type).center());
    itemSelection(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType);
    // Taken after centerOn(), so that the cells asked for are those of the page now in view and
    // not of the one just left.
    removeChildItems(getCurrentViewGridItems(m_currentMode, true), false);
    emit layoutChanged();
}

void ZeGridBoxItem::getNextSeriesId()
{
    if (m_seriesList.size() < 2 || m_askingInformation || m_loadingSeriesForPrint || m_loadingNewPatient)
        return;
    const int next = neighbourSeries(1);
    if (next < 0)
        return;
    // There is a first node, because neighbourSeries() skips empty series.
    const ZeDicomDirNode* first = m_seriesList.at(next)->first();
    // Looked up by the new index: m_currentSeries still names the old series until updateLayout()
    // switches it.
    const ZeGridLayout layout = m_currentLayouts.value(next);
    if (m_scrollBar)
        m_scrollBar->setSliderValid(false);
    emit scrollBarDown(scrollPositionCount(m_seriesList.at(next)->size(), layout.rows, layout.cols));
    // The previews' check mark follows, once, whatever asked for the move.
    if (m_window)
        m_window->changePreviewCheckedDown();

    const QString sop = first->referencedSopInstanceUid();
    const QString type = first->directoryRecordType();
    // Makes the first node's series and element current. The view is reset and centred after this,
    // because the geometry depends on the new layout.
    updateLayout(sop, first->frameNumber(), type, false, false);
    resetView(1);
    refreshIdentityOfSingleBox();
    centerOn(getCurrentViewGeometry(sop, first->frameNumber(), type).center());
    emit layoutChanged();
}

void ZeGridBoxItem::getPreviousSeriesId()
{
    if (m_seriesList.size() < 2 || m_askingInformation || m_loadingSeriesForPrint || m_loadingNewPatient)
        return;
    const int previous = neighbourSeries(-1);
    if (previous < 0)
        return;
    if (m_window)
        m_window->changePreviewCheckedUp();
    // A step back opens the series at its last page, so the start of that page has to be worked
    // out from the node count.
    const QList<ZeDicomDirNode*>& nodes = *m_seriesList.at(previous);
    const ZeGridLayout layout = m_currentLayouts.value(previous);
    const int rows = qMax(1, layout.rows);
    const int cols = qMax(1, layout.cols);
    const int n = nodes.size();
    // The last page of the series.
    const int r = n % cols;
    // The start lies on a row boundary and leaves the last row at the bottom. With 2 rows of 3, 10
    // nodes give r = 1 and 10 - 3 - 1 = 6, so the page shows 6 to 9; 12 nodes give r = 0 and 12 -
    // 6 = 6.
    int start = r == 0 ? n - rows * cols : n - (rows - 1) * cols - r;
    // A series shorter than a page gives a negative start and opens at 0: 2 nodes in the same grid
    // give 2 - 3 - 2 = -3. With one column r is 0 for any count, so a multi-frame object opens at
    // its first frame.
    if (start < 0 || (r == 0 && nodes.first()->multiFrame()))
        start = 0;
    const ZeDicomDirNode* node = nodes.at(start);

    const QString sop = node->referencedSopInstanceUid();
    const QString type = node->directoryRecordType();
    updateLayout(sop, node->frameNumber(), type, false, false);
    resetView(0);
    if (m_scrollBar)
        m_scrollBar->setSliderValid(false);
    emit scrollBarUp(scrollPositionCount(n, layout.rows, layout.cols));
    centerOn(getCurrentViewGeometry(sop, node->frameNumber(), type).center());
    itemSelection(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType);
    emit layoutChanged();
    refreshIdentityOfSingleBox();
}

void ZeGridBoxItem::jumpToImage(int row)
{
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const int cols = qMax(1, layout.cols);
    const bool busy = m_loadingNewPatient || m_loadingSeriesOnBox || m_loadingOtherBox || m_askingInformation ||
                      m_loadingSeriesForPrint;
    // The product is made in 64 bits so that a large row cannot overflow before it is compared.
    // With 10 nodes and 3 columns, row 3 is index 9 and valid, while row 4 would be 12 and is
    // refused.
    if (busy || nodes.isEmpty() || row < 0 || row >= scrollPositionCount(nodes.size(), layout.rows, cols) ||
        qint64(row) * cols >= nodes.size()) {
        // The bar goes back to the page on display.
        if (!nodes.isEmpty() && m_currentElement.iIndex >= 0)
            scrollToCurrentElement();
        return;
    }
    // After the test above the product is a valid index, so plain int is enough here.
    jumpToImage(nodes.at(row * cols));
}

// Shows the page of a node from any series. It does not look at the loading flags itself; the
// version that takes a row does that before it calls here.
void ZeGridBoxItem::jumpToImage(ZeDicomDirNode* node)
{
    if (!node)
        return;
    int s = 0;
    const QString sop = node->referencedSopInstanceUid();
    const QString type = node->directoryRecordType();
    const int frame = node->frameNumber();
    if (!findElementPosition(sop, frame, type, &s, nullptr))
        return;
    // The layout is made again only for a change of series; within one series the element, the
    // view and the slider are enough.
    if (s != m_currentSeries)
        updateLayout(sop, frame, type, false, false);
    updateCurrentElement(sop, frame, type);
    resetView(0);
    centerOn(getCurrentViewGeometry(sop, frame, type).center());
    itemSelection(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType);
    // Uses the index that updateCurrentElement() has just stored, so it has to follow that call.
    scrollToCurrentElement();
    removeChildItems(getCurrentViewGridItems(m_currentMode, true), false);
    emit layoutChanged();
}

// ---- Wheel ---------------------------------------------------------------------------------

// Installed on the box's scroll bar (and its cine slider): a wheel turn over
// them steps the box and goes no further.
bool ZeGridBoxItem::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QFrame::eventFilter(watched, event);
    // Only the vertical part counts: a purely horizontal turn gives 0, which makes no step, but
    // the event is swallowed all the same.
    filterScrollEvent(static_cast<QWheelEvent*>(event)->angleDelta().y());
    return true;
}

void ZeGridBoxItem::filterScrollEvent(int delta)
{
    if (m_seriesList.isEmpty() || delta == 0)
        return;
    // The sign alone decides, so one event makes one row step however far the wheel was turned.
    if (delta < 0)
        getNextImagesId();
    else
        getPreviousImagesId();
}

// ---- Single-cell view ------------------------------------------------------------------

void ZeGridBoxItem::setSingleGrid(ZeGridItem* cell)
{
    if (!cell)
        return;
    // The element is copied first and the cell is not used after this line, as resetView() below
    // makes the view anew.
    m_currentElement = cell->element();
    // Saved before the loop overwrites the layouts; toggleSingleCellView() takes them back from
    // here when the grid returns.
    m_previousLayouts = gridLayoutCopy();
    QSizeF viewSize = size();
    // The viewport is the area really left for drawing; the size of the box itself is the fallback
    // when there is no view.
    if (m_view)
        viewSize = m_view->viewport()->size();
    const double s = m_gridThickness;
    // All series get the single cell, so that a step to another series stays in this view. The
    // cell leaves room for a grid line on both sides: a viewport 500 wide with lines of 2 gives
    // 496.
    for (ZeGridLayout& layout : m_currentLayouts)
        layout = {1, 1, viewSize.width() - 2 * s, viewSize.height() - 2 * s};
    // The old selection frame leaves the scene before it is deleted; the selection at the end
    // frames the single cell.
    if (m_selectionCell) {
        ZeSelectionCell* frame = m_selectionCell.data();
        removeSceneItem(frame);
        delete frame;
    }
    resetView(0);
    const tag_BUFFER_ELEMENT current = m_currentElement;
    centerOn(getCurrentViewGeometry(current.sSOP, current.iFrameNumber, current.sType).center());
    // Linked boxes follow once this box has its element and view settled, since they are placed by
    // m_currentElement.
    syncLinkedBoxes();
    itemSelection(current.sSOP, current.iFrameNumber, current.sType);
}

void ZeGridBoxItem::setSingleGridWithAnimation(ZeGridItem* cell)
{
    if (!cell || !cell->dicomImage())
        return;
    ZeDicomImage* image = cell->dicomImage();
    // Measured before setSingleGrid(), as it needs the old cell and the old layout.
    const QRectF page = pageTopOfImage(image);
    const QPointF scenePosition = image->scenePos();
    // The start is the image's place relative to the top of its page: at scene height 1250 on a
    // page that starts at 1200 it begins at 50, so the flight seems to start where the image was.
    const QPointF start(scenePosition.x(), scenePosition.y() - page.top());
    // The image keeps the old cell's reference while the page is rebuilt.
    bool ownCopy = false;
    // The cell gives the image up together with a flag, and that flag has to go back with the
    // image in whichever putImage() call follows.
    cell->takeImage(&ownCopy);

    setSingleGrid(cell);

    ZeGridItem* target = getGridItem(image);
    // A cell that already holds an image cannot take this one either, so both cases end here
    // without an animation.
    if (!target || target->dicomImage()) {
        // Nothing shows the element any more: the reference goes back.
        auto* holder = new ZeGridItem(QRectF(0, 0, 1, 1), 0, this, false, false, false, false, QColor(),
                                      QFont(), QColor(), QPen());
        // The throwaway cell takes the image over and gives it up through removeItems(), so the
        // reference is released the way a grid cell would do it.
        holder->putImage(image, ownCopy);
        holder->removeItems();
        delete holder;
        return;
    }
    target->putImage(image, ownCopy);
    const QRectF bounds = image->boundingRect();
    // The position that centres the image in the cell: a cell centred on (200, 200) and an image
    // of 300 by 200 give (50, 100).
    const QPointF end = target->rect().center() - QPointF(bounds.width() / 2.0, bounds.height() / 2.0);
    image->setPos(start);
    itemSelection(m_currentElement.sSOP, m_currentElement.iFrameNumber, m_currentElement.sType);

    auto* group = new QParallelAnimationGroup(this);
    auto* move = new QPropertyAnimation(image, "pos", group);
    move->setDuration(500);
    move->setStartValue(start);
    move->setEndValue(end);
    group->addAnimation(move);
    // Once in place, the image is fitted to the single cell.
    QPointer<ZeGridItem> guardedTarget = target;
    // Guarded pointers, since the cell or the image may be deleted during the half second of the
    // flight.
    QPointer<ZeDicomImage> guardedImage = image;
    connect(group, &QAbstractAnimation::finished, this, [this, guardedTarget, guardedImage]() {
        // Both must still exist and still belong together: a cell that was given another image
        // meanwhile is left as it is.
        if (guardedTarget && guardedImage && guardedTarget->dicomImage() == guardedImage.data())
            guardedTarget->resetImage(m_currentMode, m_window ? m_window->currentUserLevel() : 0,
                                      guardedImage->localizerImage());
    });
    // The group deletes itself when it stops and takes the animation, its child, with it.
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- Cine step ---------------------------------------------------------------------------

void ZeGridBoxItem::playCineLoop(int position)
{
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    const int count = nodes.size();
    if (position < 0 || position >= count)
        return;
    const ZeDicomDirNode* node = nodes.at(position);
    tag_BUFFER_ELEMENT element = nodeElement(node);
    // In a multi-frame loop the position is the frame number. In a loop of single images it is the
    // index in the series, and the frame is 0.
    if (nodes.first()->multiFrame() && m_currentMode == Cine) {
        element.iFrameNumber = position;
    } else {
        element.iIndex = position;
        element.iFrameNumber = 0;
    }
    m_currentElement = element;
    if (m_cineSlider)
        m_cineSlider->goToStep(position);
    // At the last position the scroll range is set again from the series' present size; with 20
    // nodes that happens at position 19.
    if (position + 1 == count) {
        const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
        setScrollPositions(scrollPositionCount(seriesSizeOf(m_currentElement), layout.rows, layout.cols));
    }
    centerOn(getCurrentViewGeometry(element.sSOP, element.iFrameNumber, element.sType).center());
}

void ZeGridBoxItem::resetCineScene()
{
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    // One position per frame. The range is set before the empty test, so that an empty series also
    // clears the bar.
    setScrollPositions(scrollPositionCount(nodes.size(), 1, 1));
    if (nodes.isEmpty())
        return;
    const ZeDicomDirNode* first = nodes.first();
    centerOn(getCurrentViewGeometry(first->referencedSopInstanceUid(), first->frameNumber(),
                                    first->directoryRecordType())
                 .center());
}

// ---- Linked boxes --------------------------------------------------------------------------

void ZeGridBoxItem::syncLinkedBoxes()
{
    // A box that is itself being moved by a partner stops here, which keeps two linked boxes from
    // driving each other without end.
    if (m_syncing || m_currentElement.sSOP.isEmpty())
        return;
    ZeDicomDirNode* node = findNodeOfElement(m_currentElement);
    if (!node)
        return;
    // Marked while its partners follow, so that nothing they do brings this
    // box back in.
    m_syncing = true;
    if (m_linkedBox && m_linkedBox.data() != this)
        syncBoxTo(m_linkedBox.data(), node);
    // A box linked both ways follows once.
    if (m_linkingBox && m_linkingBox.data() != this && m_linkingBox != m_linkedBox)
        syncBoxTo(m_linkingBox.data(), node);
    m_syncing = false;
}

ZeDicomDirNode* ZeGridBoxItem::findSyncNode(ZeDicomDirNode* reference, int syncMode) const
{
    if (!reference)
        return nullptr;
    // The search is made in the series this box shows at the moment, while the reference may come
    // from another box.
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (nodes.isEmpty())
        return nullptr;
    if (syncMode == 0) {
        const int position = reference->originalNumber();
        if (position < 0)
            return nullptr;
        // A position past the end is held at the last node: number 30 in a series of 20 gives
        // index 19.
        return nodes.at(qMin(position, nodes.size() - 1));
    }
    // A reference without a slice location gives null, which makes syncBoxTo() fall back to the
    // position in the series.
    if (syncMode != 1 || reference->noSliceLocation())
        return nullptr;
    // Strictly nearer replaces: the first of equally near nodes stays.
    double best = 32976;
    ZeDicomDirNode* candidate = nullptr;
    for (ZeDicomDirNode* other : nodes) {
        if (other->noSliceLocation())
            continue;
        const double distance = std::fabs(other->sliceLocation() - reference->sliceLocation());
        // For a reference at 12, nodes at 10 and 14 are both 2 away and the one at 10 stays if it
        // comes first. When no node has a location the result remains null.
        if (distance < best) {
            best = distance;
            candidate = other;
        }
    }
    return candidate;
}

void ZeGridBoxItem::syncBoxTo(ZeGridBoxItem* box, ZeDicomDirNode* node)
{
    // A partner that is already following, or is the origin of the move, is left out.
    if (!box || box->m_syncing)
        return;
    // The nearest slice location is tried first, and the place in the series second. If both fail
    // the partner stays where it is.
    ZeDicomDirNode* target = box->findSyncNode(node, 1);
    if (!target)
        target = box->findSyncNode(node, 0);
    if (!target)
        return;
    // Set while the partner moves, so that a syncLinkedBoxes() reached from its own steps returns
    // at once.
    box->m_syncing = true;
    if (box->m_scrollBar)
        box->m_scrollBar->setSliderValid(false);
    // The matching element is kept as the view element, apart from the current element, which is
    // set for the page. The selection below frames the match and not the start of the page.
    box->m_viewElement = box->nodeElement(target);
    QString sop = target->referencedSopInstanceUid();
    int index = box->m_viewElement.iIndex;
    int frame = target->frameNumber();
    QString type = target->directoryRecordType();
    box->checkForPageFirstElement(sop, index, frame, type);
    box->updateCurrentElement(sop, frame, type);
    box->centerOn(box->getCurrentViewGeometry(sop, frame, type).center());
    box->itemSelection(box->m_viewElement.sSOP, box->m_viewElement.iFrameNumber, box->m_viewElement.sType);
    box->scrollToCurrentElement();
    box->removeChildItems(box->getCurrentViewGridItems(box->m_currentMode, true), false);
    box->m_syncing = false;
    // The other box shows what this one asked for: until it has it, its own
    // navigation waits.
    box->setLoadingOtherBox(true);
    emit box->layoutChanged();
}

// The "Link with" submenu of the series menu: one entry per other box that
// shows series (as the "Sync with" menu offers them), the linked one checked.
QMenu* ZeGridBoxItem::createLinkWithMenu()
{
    auto* menu = new QMenu(tr("Link with"), this);
    // Without a window the menu comes back empty, and updateLinkMenu() throws an empty one away.
    if (!m_window)
        return menu;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    for (ZeGridBoxItem* box : boxes) {
        // The box that is linked to this one is left out too, so a link is not offered from both
        // ends.
        if (!box || box == this || box->m_seriesList.isEmpty() || box == m_linkingBox)
            continue;
        // Labels count from 1 and the stored data from 0: the box with number 0 appears as "Box
        // 1".
        QAction* action = menu->addAction(tr("Box %1").arg(box->boxNumber() + 1));
        action->setData(box->boxNumber());
        action->setCheckable(true);
        action->setChecked(m_linkedBox == box);
    }
    ZeBoxHost* w = m_window;
    connect(menu, &QMenu::triggered, this, [w](QAction* action) { w->linkedBox(action); });
    return menu;
}

void ZeGridBoxItem::updateLinkMenu()
{
    // The old submenu may be the one whose entry is being handled: it goes
    // from the event loop.
    if (QMenu* old = m_linkWithMenu.data()) {
        // The entry leaves the series menu at once, although the submenu object lives until the
        // event loop runs again; otherwise the old and the new one would both be listed for a
        // while.
        if (m_seriesMenu)
            m_seriesMenu->removeAction(old->menuAction());
        old->deleteLater();
    }
    m_linkWithMenu = nullptr;
    // Leaves the pointer null when there is no menu to hang the submenu in, or nothing to link.
    if (!m_seriesMenu || m_seriesList.isEmpty())
        return;
    QMenu* menu = createLinkWithMenu();
    if (menu->actions().isEmpty()) {
        // Deleted directly, unlike the old one: this menu was made a moment ago and has not been
        // shown, so none of its entries can be in use.
        delete menu;
        return;
    }
    m_linkWithMenu = menu;
    m_seriesMenu->addMenu(menu);
}

void ZeGridBoxItem::resetLink()
{
    if (m_linkButton) {
        // The button lets go of its menu before that menu is deleted below.
        m_linkButton->setMenu(nullptr);
        m_linkButton->hide();
    }
    delete m_linkMenu.data();
    // Both links are cleared before the submenu is made again, because the entries and their check
    // marks are worked out from them. The partners' own pointers are not touched here.
    m_linkedBox = nullptr;
    m_linkingBox = nullptr;
    updateLinkMenu();
}
