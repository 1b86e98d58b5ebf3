// Rotation, zoom and pan of a box: the ninety-degree turns, the zoom keys,
// fit and 1:1, the pan reset, the record closing every zoom step, and the
// layout for a new view size.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"

#include <QSet>

#include <cmath>

namespace {

// The tool numbers the window shows while fit and 1:1 lay the box out again.
constexpr int FitTool = 12;
constexpr int NaturalSizeTool = 13;

// One step of the zoom keys; zoomOut undoes zoomIn.
constexpr double ZoomKeyFactor = 5.5;

// A recorded angle as the next turn builds on it: an angle that is not a
// number was never shown (the image ignores such a turn) and counts as 0;
// an angle far beyond any count of turns is brought back into one turn, so
// that adding 90 still changes it by 90.
double reducedAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    if (std::fabs(degrees) >= 360.0 * 1048576.0)
        return std::fmod(degrees, 360.0);
    return degrees;
}

QString identityKey(const QString& sop, int frame, const QString& type)
{
    return sop + QLatin1Char('|') + QString::number(frame) + QLatin1Char('|') + type;
}

tag_CHANGES* newRecord(const QString& sop, int frame, const QString& type, tag_CHANGES::Mode mode)
{
    auto* change = new tag_CHANGES;
    change->sSOP = sop;
    change->iFrameNumber = frame;
    change->sType = type;
    change->mode = mode;
    return change;
}

ZeGridItem* cellOf(ZeDicomImage* image)
{
    return image ? dynamic_cast<ZeGridItem*>(image->parentItem()) : nullptr;
}

} // namespace

// ---- Ninety-degree turns -------------------------------------------------------------

void ZeGridBoxItem::rotateMinusNinety()
{
    rotateCurrentImage(-90.0);
}

void ZeGridBoxItem::rotatePlusNinety()
{
    rotateCurrentImage(90.0);
}

// Turns the current image by `step` and records the turn at the window's
// apply-to level; the other images concerned turn through the replay. An
// unknown level turns nothing, as it records nothing.
void ZeGridBoxItem::rotateCurrentImage(double step)
{
    ZeDicomImage* current = m_currentImage;
    const int level = m_window ? m_window->applyTo() : 0;
    if (!current || level < 0 || level > 2)
        return;
    tag_BUFFER_ELEMENT element = current->element();
    // A second cell of the current identity (a key object may list an image
    // twice) turns with it: the replay below skips that identity.
    // A placeholder stands for a message and is never turned.
    QList<ZeDicomImage*> turned;
    if (!current->isPlaceholder())
        turned << current;
    const QList<ZeDicomImage*> scene = getCurrentViewDicomImages(true);
    for (ZeDicomImage* image : scene) {
        if (image != current && !image->isPlaceholder() && sameElement(image->element(), element))
            turned << image;
    }
    for (ZeDicomImage* image : qAsConst(turned))
        image->rotateBy(step);
    // One record per identity, however often a series or a scene lists it.
    auto addStep = [this, step](const QString& sop, int frame, const QString& type) {
        tag_CHANGES* change = nullptr;
        for (tag_CHANGES* candidate : qAsConst(m_changes)) {
            if (candidate->mode == tag_CHANGES::Rotate && candidate->iFrameNumber == frame &&
                candidate->sSOP == sop && candidate->sType == type) {
                change = candidate;
                break;
            }
        }
        if (change) {
            change->rotation = reducedAngle(change->rotation) + step;
        } else {
            change = newRecord(sop, frame, type, tag_CHANGES::Rotate);
            change->rotation = step;
            m_changes.append(change);
        }
        return change->rotation;
    };
    if (level == 0) {
        const double angle =
            addStep(current->sopInstanceUid(), current->frameNumber(), current->directoryRecordType());
        for (ZeDicomImage* image : qAsConst(turned))
            image->setRotationAngle(angle);
    } else {
        // Series: every node of the current series; view: every image of the
        // scene, the ones outside the visible part too, so every one of
        // them is turned. One step per identity.
        QSet<QString> done;
        auto stepOnce = [&](const QString& sop, int frame, const QString& type) {
            const QString key = identityKey(sop, frame, type);
            if (done.contains(key))
                return;
            done.insert(key);
            addStep(sop, frame, type);
        };
        if (level == 1) {
            for (const ZeDicomDirNode* node : currentNodes())
                stepOnce(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType());
        } else {
            for (ZeDicomImage* image : scene)
                stepOnce(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType());
        }
        // Each image carries the angle recorded for its own identity: an
        // image turned alone before keeps its own sum.
        for (ZeDicomImage* image : scene) {
            const tag_CHANGES* change = image->isPlaceholder() ? nullptr : getChanges(image, tag_CHANGES::Rotate);
            if (change)
                image->setRotationAngle(change->rotation);
        }
        m_temporaryRotation = step;
        updateScene(true, &element, tag_CHANGES::TemporaryRotate);
    }
    for (ZeDicomImage* image : qAsConst(turned)) {
        if (ZeGridItem* cell = cellOf(image))
            cell->update();
    }
}

// The images a reset at this apply-to level concerns: the current image, or
// every image on view (series and view level alike); false for another level.
bool ZeGridBoxItem::imagesOfLevel(int level, QList<ZeDicomImage*>* images)
{
    if (level == 0)
        *images = {m_currentImage};
    else if (level == 1 || level == 2)
        *images = getCurrentViewDicomImages(true);
    else
        return false;
    return true;
}

void ZeGridBoxItem::rotateReset()
{
    if (!m_currentImage)
        return;
    const int level = m_window ? m_window->applyTo() : 0;
    QList<ZeDicomImage*> images;
    if (!imagesOfLevel(level, &images))
        return;
    // Every image is turned back by its own record first; the records go
    // afterwards, so that two cells of one identity both turn back.
    QList<tag_CHANGES*> undone;
    for (ZeDicomImage* image : qAsConst(images)) {
        tag_CHANGES* change = image && !image->isPlaceholder() ? getChanges(image, tag_CHANGES::Rotate) : nullptr;
        if (!change)
            continue;
        image->setRotationAngle(0.0);
        const double back = -reducedAngle(change->rotation);
        if (back != 0.0) {
            image->rotateBy(back);
            if (ZeGridItem* cell = cellOf(image))
                cell->update();
        }
        image->setRotationAngle(0.0);
        if (!undone.contains(change))
            undone << change;
    }
    for (tag_CHANGES* change : qAsConst(undone)) {
        m_changes.removeOne(change);
        delete change;
    }
    if (level == 1) {
        // The nodes without an image keep their record, turned back to 0.
        for (ZeDicomDirNode* node : currentNodes()) {
            if (tag_CHANGES* change = getChanges(node, tag_CHANGES::Rotate))
                change->rotation = 0.0;
        }
    }
}

// ---- Zoom steps ---------------------------------------------------------------------------

void ZeGridBoxItem::startZoom()
{
    if (!m_currentImage)
        return;
    if (m_currentImage->isRuleGridVisible()) {
        m_gridWasVisible = true;
        m_currentImage->setRuleGridVisible(false);
    }
    m_zoomPending = true;
    m_temporaryZoomFactor = 1.0;
}

void ZeGridBoxItem::zoomIn()
{
    if (!m_currentImage)
        return;
    startZoom();
    applyZoomFactor(ZoomKeyFactor);
    recordZoomChange();
}

void ZeGridBoxItem::zoomOut()
{
    if (!m_currentImage)
        return;
    startZoom();
    applyZoomFactor(1.0 / ZoomKeyFactor);
    recordZoomChange();
}

void ZeGridBoxItem::recordZoomChange()
{
    ZeDicomImage* current = m_currentImage;
    if (!current)
        return;
    if (m_gridWasVisible) {
        m_gridWasVisible = false;
        current->setRuleGridVisible(true);
    }
    current->updateDisplayImage();
    const double bounds = current->boundingRect().width();
    const double ratio = bounds > 0.0 ? current->displaySize().width() / bounds : 1.0;
    auto record = [this, ratio](const QString& sop, int frame, const QString& type) {
        auto* change = newRecord(sop, frame, type, tag_CHANGES::Zoom);
        change->zoomFactor = ratio;
        m_changes.append(change);
    };
    tag_BUFFER_ELEMENT element = current->element();
    switch (m_window ? m_window->applyTo() : 0) {
    case 0:
        removeChanges(current, tag_CHANGES::Zoom);
        record(current->sopInstanceUid(), current->frameNumber(), current->directoryRecordType());
        break;
    case 1:
        for (ZeDicomDirNode* node : currentNodes()) {
            removeChanges(node, tag_CHANGES::Zoom);
            record(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType());
        }
        updateScene(true, &element, tag_CHANGES::TemporaryZoom);
        break;
    case 2: {
        const QList<ZeDicomImage*> images = getCurrentViewDicomImages(false);
        for (ZeDicomImage* image : images) {
            removeChanges(image, tag_CHANGES::Zoom);
            record(image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType());
        }
        updateScene(false, &element, tag_CHANGES::TemporaryZoom);
        break;
    }
    default:
        break;
    }
    m_zoomPending = false;
}

// ---- Fit and natural size ---------------------------------------------------------------

// Fit (naturalSize false) or 1:1 for the current image (scope 0), the current
// series (1) or the visible images (2): the zoom records go, the cells are
// emptied and the box asks for its images again. Fit also lets the pan go: a
// pan taken at a high zoom would leave the fitted image out of its cell.
void ZeGridBoxItem::resizeToCells(int scope, bool naturalSize)
{
    ZeDicomImage* current = m_currentImage;
    if (!current)
        return;
    const tag_BUFFER_ELEMENT currentElement = current->element();
    // The images whose cells are emptied, and the identities whose records go.
    QList<ZeDicomImage*> images;
    if (scope == 0)
        images << current;
    else
        images = getCurrentViewDicomImages(scope == 1);
    auto inNaturalSizeList = [this](const QString& sop, int frame, const QString& type) {
        for (int i = 0; i < m_naturalSizeList.size(); ++i) {
            const tag_BUFFER_ELEMENT& e = m_naturalSizeList.at(i);
            if (e.sSOP == sop && e.iFrameNumber == frame && e.sType == type)
                return i;
        }
        return -1;
    };
    auto setNaturalSize = [&](const tag_BUFFER_ELEMENT& element) {
        int i = inNaturalSizeList(element.sSOP, element.iFrameNumber, element.sType);
        if (naturalSize) {
            if (i < 0)
                m_naturalSizeList.append(element);
            return;
        }
        while (i >= 0) {
            m_naturalSizeList.removeAt(i);
            i = inNaturalSizeList(element.sSOP, element.iFrameNumber, element.sType);
        }
    };
    if (scope == 1) {
        for (ZeDicomDirNode* node : currentNodes()) {
            removeChanges(node, tag_CHANGES::Zoom);
            if (!naturalSize)
                removeChanges(node, tag_CHANGES::Move);
            setNaturalSize(nodeElement(node));
        }
    }
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    const QSizeF cellSize(layout.cellWidth, layout.cellHeight);
    QList<ZeGridItem*> cells;
    for (ZeDicomImage* image : qAsConst(images)) {
        if (scope != 1) {
            removeChanges(image, tag_CHANGES::Zoom);
            if (!naturalSize)
                removeChanges(image, tag_CHANGES::Move);
            setNaturalSize(image->element());
        }
        const QRectF bounds = image->boundingRect();
        if (naturalSize) {
            image->setDisplayedZoom(1.0);
        } else if (bounds.width() > 0.0) {
            const QSizeF fitted = bounds.size().scaled(cellSize, Qt::KeepAspectRatio);
            image->setDisplayedZoom(fitted.width() / bounds.width());
        }
        image->setScaleFactor(1.0);
        ZeGridItem* cell = cellOf(image);
        if (!cell)
            cell = getGridItem(image);
        if (cell && !cells.contains(cell))
            cells << cell;
    }
    // The cells give their images back; the next delivery places them afresh.
    for (ZeGridItem* cell : qAsConst(cells)) {
        if (m_currentImage && cell->dicomImage() == m_currentImage) {
            m_currentImage = nullptr;
            emit imageSelectedChanged(nullptr, boxNumber());
        }
        cell->removeItems();
    }
    setViewElement(currentElement);
    if (m_window) {
        m_window->setLastAction(m_window->currentAction());
        m_window->setAction(naturalSize ? NaturalSizeTool : FitTool);
    }
    emit layoutChanged();
    if (m_window)
        m_window->setAction(m_window->lastAction());
}

void ZeGridBoxItem::zoomAdaptionToImage()
{
    resizeToCells(0, false);
}

void ZeGridBoxItem::zoomAdaptionToSeries()
{
    resizeToCells(1, false);
}

void ZeGridBoxItem::zoomAdaptionToView()
{
    resizeToCells(2, false);
}

void ZeGridBoxItem::zoomNormalToImage()
{
    resizeToCells(0, true);
}

void ZeGridBoxItem::zoomNormalToSeries()
{
    resizeToCells(1, true);
}

void ZeGridBoxItem::zoomNormalToView()
{
    resizeToCells(2, true);
}

// ---- Pan reset ---------------------------------------------------------------------------

void ZeGridBoxItem::moveReset()
{
    if (!m_currentImage)
        return;
    const int level = m_window ? m_window->applyTo() : 0;
    QList<ZeDicomImage*> images;
    if (!imagesOfLevel(level, &images))
        return;
    const int user = m_window ? m_window->currentUserLevel() : 0;
    for (ZeDicomImage* image : qAsConst(images)) {
        if (!hasChanges(image, tag_CHANGES::Move))
            continue;
        removeChanges(image, tag_CHANGES::Move);
        // The cell places the image again, centred, and the other records
        // are replayed onto it.
        if (ZeGridItem* cell = cellOf(image)) {
            cell->resetImage(m_currentMode, user, image->localizerImage());
            applyChanges(image, tag_CHANGES::All, true);
        }
    }
    if (level == 1) {
        for (ZeDicomDirNode* node : currentNodes())
            removeChanges(node, tag_CHANGES::Move);
    }
}

// ---- A new view size ----------------------------------------------------------------------

void ZeGridBoxItem::viewResized()
{
    // The first show of a window laid out beforehand at its size resizes
    // the views to the size their cells have already.
    if (m_view && m_view->viewport()->size() == m_laidOutSize && !m_currentLayouts.isEmpty())
        return;
    resizeScene();
}

void ZeGridBoxItem::resizeScene()
{
    if (!m_view || m_currentLayouts.isEmpty())
        return;
    const QSize size = m_view->viewport()->size();
    // The bar's pages split the view's height as it is now.
    if (m_scrollBar)
        m_scrollBar->setViewHeight(m_view->height());
    resizeLayouts(size.width(), size.height());
    m_laidOutSize = size;
    // The box lays itself out again around the framed element (else the
    // current image) and its page.
    if (m_selectionCell)
        setSelectedElement();
    else if (m_currentImage)
        setViewElement(m_currentImage->element());
    scrollToCurrentElement();
    // The images shown go back into the cells of their elements at the new
    // size at once, rather than being asked of the loader again.
    QList<ZeDicomImage*> kept;
    detachImages(&kept);
    resetView(0);
    placeAgain(kept);
    const QRectF page = getCurrentViewGeometry(m_currentElement.sSOP, m_currentElement.iFrameNumber,
                                               m_currentElement.sType);
    centerOn(QPointF(page.x() + page.width() * 0.5, page.y() + page.height() * 0.5));
    if (m_reloadOnResize)
        emitLayoutChange();
}
