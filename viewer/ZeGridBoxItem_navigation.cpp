// Current element and navigation of a box: moving to an element, the scroll
// range, the single-cell view, the cine step and the linked boxes.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeUtilities.h"
#include "ZeView.h"

#include <QAction>
#include <QBoxLayout>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <cmath>

// ---- Scroll range ---------------------------------------------------------------------

// One scroll position per page row, numbered from 1.
void ZeGridBoxItem::setScrollPositions(int positions)
{
    m_sliderValid = false;
    if (!m_scrollBar)
        return;
    const QSignalBlocker blocker(m_scrollBar.data());
    m_scrollBar->setRange(1, qMax(1, positions));
    m_scrollBar->setPageStep(1);
}

void ZeGridBoxItem::moveSliderTo(int position)
{
    if (!m_scrollBar)
        return;
    const QSignalBlocker blocker(m_scrollBar.data());
    m_scrollBar->setValue(position);
}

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
    if (m_lowMemory) {
        if (m_window)
            m_window->setLowMemory(false);
        m_lowMemory = false;
    }
    int s = 0;
    int n = 0;
    const bool found = findElementPosition(sSOP, iFrameNumber, sType, &s, &n);
    if (found)
        setCurrentSeries(s);
    ensureSeriesMenu();

    const QList<ZeDicomDirNode*> nodes = currentNodes();
    const ZeDicomDirNode* first = nodes.isEmpty() ? nullptr : nodes.first();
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
    setScrollPositions(scrollPositionCount(count, layout.rows, layout.cols));
    if (moveTo)
        scrollToCurrentElement();
    if (found)
        m_currentElement = nodeElement(m_seriesList.at(s)->at(n));
}

void ZeGridBoxItem::scrollToCurrentElement()
{
    const int cols = qMax(1, m_currentLayouts.value(m_currentSeries).cols);
    moveSliderTo(m_currentElement.iIndex / cols + 1);
}

void ZeGridBoxItem::updateCurrentElement(QString sSOP, int iFrameNumber, QString sType)
{
    if (ZeDicomDirNode* node = findNodeOfElement({sSOP, iFrameNumber, 0, sType, 0, 0}))
        m_currentElement = nodeElement(node);
}

void ZeGridBoxItem::setSelectedElement()
{
    if (!m_selectionCell)
        return;
    tag_BUFFER_ELEMENT element;
    ZeGridItem* cell = getGridItem(m_selectionCell.data());
    if (ZeDicomImage* image = getImageAt(m_selectionCell.data())) {
        element.sSOP = image->sopInstanceUid();
        element.iFrameNumber = image->frameNumber();
        element.sType = image->directoryRecordType();
        element.iIndex = cell ? cell->seriesIndex() : image->originalNumber();
    } else if (cell) {
        element = cell->element();
    }
    if (!element.sSOP.isEmpty())
        setViewElement(element);
}

void ZeGridBoxItem::setGridThickness(double thickness)
{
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
    const double s = m_gridThickness;
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const QPointF topLeft = cell->scenePos() - QPointF(s, s);
    return QRectF(topLeft.x(), topLeft.y(), (layout.cols + 1) * s + layout.cols * layout.cellWidth,
                  (layout.rows + 1) * s + layout.rows * layout.cellHeight);
}

// ---- Single-cell view ------------------------------------------------------------------

void ZeGridBoxItem::setSingleGrid(ZeGridItem* cell)
{
    if (!cell)
        return;
    m_currentElement = cell->element();
    m_previousLayouts = gridLayoutCopy();
    QSizeF viewSize = size();
    if (m_view)
        viewSize = m_view->viewport()->size();
    const double s = m_gridThickness;
    for (ZeGridLayout& layout : m_currentLayouts)
        layout = {1, 1, viewSize.width() - 2 * s, viewSize.height() - 2 * s};
    if (m_selectionCell) {
        ZeSelectionCell* frame = m_selectionCell.data();
        removeSceneItem(frame);
        delete frame;
    }
    resetView(0);
    const tag_BUFFER_ELEMENT current = m_currentElement;
    centerOn(getCurrentViewGeometry(current.sSOP, current.iFrameNumber, current.sType).center());
    syncLinkedBoxes();
    selectElementImage(current);
}

void ZeGridBoxItem::setSingleGridWithAnimation(ZeGridItem* cell)
{
    if (!cell || !cell->dicomImage())
        return;
    ZeDicomImage* image = cell->dicomImage();
    const QRectF page = pageTopOfImage(image);
    const QPointF scenePosition = image->scenePos();
    const QPointF start(scenePosition.x(), scenePosition.y() - page.top());
    // The image keeps the old cell's reference while the page is rebuilt.
    bool ownCopy = false;
    cell->takeImage(&ownCopy);

    setSingleGrid(cell);

    ZeGridItem* target = getGridItem(image);
    if (!target || target->dicomImage()) {
        // Nothing shows the element any more: the reference goes back.
        auto* holder = new ZeGridItem(QRectF(0, 0, 1, 1), 0, this, false, false, false, false, QColor(),
                                      QFont(), QColor(), QPen());
        holder->putImage(image, ownCopy);
        holder->removeItems();
        delete holder;
        return;
    }
    target->putImage(image, ownCopy);
    const QRectF bounds = image->boundingRect();
    const QPointF end = target->rect().center() - QPointF(bounds.width() / 2.0, bounds.height() / 2.0);
    image->setPos(start);
    selectElementImage(m_currentElement);

    auto* group = new QParallelAnimationGroup(this);
    auto* move = new QPropertyAnimation(image, "pos", group);
    move->setDuration(500);
    move->setStartValue(start);
    move->setEndValue(end);
    group->addAnimation(move);
    // Once in place, the image is fitted to the single cell.
    QPointer<ZeGridItem> guardedTarget = target;
    QPointer<ZeDicomImage> guardedImage = image;
    connect(group, &QAbstractAnimation::finished, this, [this, guardedTarget, guardedImage]() {
        if (guardedTarget && guardedImage && guardedTarget->dicomImage() == guardedImage.data())
            guardedTarget->resetImage(m_currentMode, m_window ? m_window->currentUserLevel() : 0,
                                      guardedImage->localizerImage());
    });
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
    if (nodes.first()->multiFrame() && m_currentMode == Cine) {
        element.iFrameNumber = position;
    } else {
        element.iIndex = position;
        element.iFrameNumber = 0;
    }
    m_currentElement = element;
    if (position + 1 == count) {
        const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
        setScrollPositions(scrollPositionCount(seriesSizeOf(m_currentElement), layout.rows, layout.cols));
    }
    centerOn(getCurrentViewGeometry(element.sSOP, element.iFrameNumber, element.sType).center());
}

void ZeGridBoxItem::resetCineScene()
{
    const QList<ZeDicomDirNode*> nodes = currentNodes();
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

ZeDicomDirNode* ZeGridBoxItem::syncTarget(const ZeDicomDirNode* node) const
{
    if (!node)
        return nullptr;
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (nodes.isEmpty())
        return nullptr;
    if (!node->noSliceLocation()) {
        double best = 32976;
        ZeDicomDirNode* candidate = nullptr;
        for (ZeDicomDirNode* other : nodes) {
            if (other->noSliceLocation())
                continue;
            const double distance = std::fabs(other->sliceLocation() - node->sliceLocation());
            if (distance < best) {
                best = distance;
                candidate = other;
            }
        }
        if (candidate)
            return candidate;
    }
    const int index = nodeElement(node).iIndex;
    if (index < 0)
        return nullptr;
    return nodes.at(qMin(index, nodes.size() - 1));
}

void ZeGridBoxItem::syncBoxTo(ZeGridBoxItem* box, ZeDicomDirNode* node)
{
    if (!box || box->m_syncing)
        return;
    ZeDicomDirNode* target = box->syncTarget(node);
    if (!target)
        return;
    box->m_syncing = true;
    box->m_sliderValid = false;
    box->m_viewElement = box->nodeElement(target);
    QString sop = target->referencedSopInstanceUid();
    int index = box->m_viewElement.iIndex;
    int frame = target->frameNumber();
    QString type = target->directoryRecordType();
    box->checkForPageFirstElement(sop, index, frame, type);
    box->updateCurrentElement(sop, frame, type);
    box->centerOn(box->getCurrentViewGeometry(sop, frame, type).center());
    box->selectElementImage(box->m_viewElement);
    box->scrollToCurrentElement();
    box->removeChildItems(box->getCurrentViewGridItems(box->m_currentMode, true), false);
    box->m_syncing = false;
    emit box->layoutChanged();
}

QMenu* ZeGridBoxItem::createLinkWithMenu()
{
    auto* menu = new QMenu(tr("Link with"), this);
    if (!m_window)
        return menu;
    const QList<ZeGridBoxItem*> boxes = m_window->gridBoxes();
    for (ZeGridBoxItem* box : boxes) {
        if (!box || box == this)
            continue;
        QAction* action = menu->addAction(tr("Box %1").arg(box->boxNumber() + 1));
        action->setData(box->boxNumber());
    }
    ZeBoxHost* w = m_window;
    connect(menu, &QMenu::triggered, this, [w](QAction* action) { w->linkedBox(action); });
    return menu;
}

void ZeGridBoxItem::updateLinkMenu()
{
    delete m_linkWithMenu.data();
    m_linkWithMenu = createLinkWithMenu();
    if (m_seriesMenu)
        m_seriesMenu->addMenu(m_linkWithMenu.data());
}

void ZeGridBoxItem::resetLink()
{
    if (m_linkButton) {
        m_linkButton->setMenu(nullptr);
        m_linkButton->hide();
    }
    delete m_linkMenu.data();
    m_linkedBox = nullptr;
    m_linkingBox = nullptr;
}

// ---- Steps of other topics that the navigation calls, in their least form -------------------

void ZeGridBoxItem::showCineBars() {}

void ZeGridBoxItem::showDisplayBars() {}

void ZeGridBoxItem::showVideoBars() {}
