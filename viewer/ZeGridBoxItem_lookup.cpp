// Cell and view lookups of a grid box.
#include "ZeGridBoxItem.h"

#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"

#include <cmath>

namespace {

// Maps the viewport's top-left and bottom-right corners into scene coordinates, so the result
// follows both scrolling and zoom. Without a view the rectangle is null, and since a null
// rectangle contains no point, callers then find nothing visible.
QRectF visibleArea(ZeView* view)
{
    if (!view)
        return QRectF();
    const QPointF topLeft = view->mapToScene(QPoint(0, 0));
    const QPointF bottomRight =
        view->mapToScene(QPoint(view->viewport()->width(), view->viewport()->height()));
    return QRectF(topLeft, bottomRight);
}

// An item counts as inside by its centre alone: a cell scrolled more than halfway out no longer
// counts, although part of it still shows.
bool containsCentre(const QRectF& area, const QGraphicsItem* item)
{
    return area.contains(item->mapToScene(item->boundingRect().center()));
}

void sortByOriginalNumber(QList<ZeDicomImage*>& images)
{
    // The sort is stable, so images with equal numbers keep the order in which they were
    // collected.
    std::stable_sort(images.begin(), images.end(), [](ZeDicomImage* a, ZeDicomImage* b) {
        return a->originalNumber() < b->originalNumber();
    });
}

} // namespace

QList<ZeGridItem*> ZeGridBoxItem::allGridItems() const
{
    QList<ZeGridItem*> cells;
    if (!m_scene)
        return cells;
    // The page's cells are its base item's children: they are found once a
    // page, not by sorting every item of the scene (the cells' texts, the
    // grid lines) at each lookup.
    if (m_baseItem && m_baseItem->scene() == m_scene) {
        // The cached list belongs to one base item and is rebuilt only when that item changes. A
        // cell added to the same base item after the first lookup stays out of the list until
        // m_cellsBase is reset.
        if (m_cellsBase != m_baseItem) {
            m_cells.clear();
            for (QGraphicsItem* child : m_baseItem->childItems()) {
                if (auto* cell = dynamic_cast<ZeGridItem*>(child))
                    m_cells.append(cell);
            }
            m_cellsBase = m_baseItem;
        }
        cells.reserve(m_cells.size());
        // The guarded pointers turn null when a cell is deleted, and the parent test drops cells
        // that have moved elsewhere, so a cached entry is checked again at each lookup.
        for (const QPointer<ZeGridItem>& cell : qAsConst(m_cells)) {
            if (cell && cell->parentItem() == m_baseItem.data())
                cells.append(cell.data());
        }
        return cells;
    }
    // Without a base item in this scene, the whole scene is searched and the cells come in
    // stacking order, bottom first.
    const QList<QGraphicsItem*> items = m_scene->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items) {
        if (auto* cell = dynamic_cast<ZeGridItem*>(item))
            cells.append(cell);
    }
    return cells;
}

QList<ZeDicomImage*> ZeGridBoxItem::getCurrentViewDicomImages(bool all)
{
    QList<ZeDicomImage*> images;
    if (!m_scene)
        return images;
    const QRectF area = visibleArea(m_view);
    // The images of a page are its cells' (an image shown lies in a cell).
    if (m_baseItem && m_baseItem->scene() == m_scene) {
        for (ZeGridItem* cell : allGridItems()) {
            ZeDicomImage* image = cell->dicomImage();
            // With `all` set the visibility test is skipped, and a null view then makes no
            // difference. Cells still without an image are left out either way.
            if (image && (all || containsCentre(area, image)))
                images.append(image);
        }
        sortByOriginalNumber(images);
        return images;
    }
    const QList<QGraphicsItem*> items = m_scene->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items) {
        auto* image = dynamic_cast<ZeDicomImage*>(item);
        if (!image)
            continue;
        if (all || containsCentre(area, image))
            images.append(image);
    }
    sortByOriginalNumber(images);
    return images;
}

// Outside cine, or without a view, the answer is the stored current image. In cine it is worked
// out from the scroll position at each call, and is null when no image has its centre on screen.
ZeDicomImage* ZeGridBoxItem::shownImage()
{
    if (m_currentMode != Cine || !m_view)
        return m_currentImage;
    // One cell fills the view in cine: the frame on screen is the visible
    // image nearest the view's centre.
    const QPointF centre = m_view->mapToScene(m_view->viewport()->rect().center());
    ZeDicomImage* shown = nullptr;
    double nearest = 0.0;
    for (ZeDicomImage* image : getCurrentViewDicomImages(false)) {
        const QPointF c = image->mapToScene(image->boundingRect().center());
        const double d = std::hypot(c.x() - centre.x(), c.y() - centre.y());
        // The first image is taken whatever its distance, because `nearest` starts at 0 and
        // nothing could be smaller. On a tie the earlier one stays, which is the one with the
        // lower original number.
        if (!shown || d < nearest) {
            shown = image;
            nearest = d;
        }
    }
    return shown;
}

QList<ZeGridItem*> ZeGridBoxItem::getCurrentViewGridItems(ZeGridBoxItem::Mode mode, bool considerLowMemory)
{
    const QList<ZeGridItem*> cells = allGridItems();
    const bool low = m_lowMemory && considerLowMemory;
    // Cine takes the cells of the whole series, unless memory is low and the caller wants that
    // considered.
    if (mode == Cine && !low)
        return cells;
    const QRectF v = visibleArea(m_view);
    QRectF area = v;
    // Half a view height is added above and below, so cells about to scroll in are taken too. A
    // view at y 1000 with height 800 gives 600 to 2200. On first loading or low memory only the
    // visible part counts.
    if (!low && !m_loadingFirstTime)
        area = QRectF(v.x(), v.y() - v.height() / 2, int(v.width()), int(2 * v.height()));
    QList<ZeGridItem*> taken;
    for (ZeGridItem* cell : cells) {
        if (containsCentre(area, cell))
            taken.append(cell);
    }
    return taken;
}

// Tells whether a cell on screen still has no image. Cells out of sight may be empty without
// changing the answer.
bool ZeGridBoxItem::shownCellsWait()
{
    const QRectF v = visibleArea(m_view);
    for (ZeGridItem* cell : allGridItems()) {
        if (!cell->dicomImage() && containsCentre(v, cell))
            return true;
    }
    return false;
}

QRectF ZeGridBoxItem::getCurrentViewGeometry(QString sopInstanceUid, int frameNumber, QString recordType)
{
    const QList<ZeGridItem*> cells = allGridItems();
    const double s = m_gridThickness;
    const ZeGridLayout layout = m_currentLayouts.value(m_currentSeries);
    for (ZeGridItem* cell : cells) {
        if (cell->sopInstanceUid() == sopInstanceUid && cell->frameNumber() == frameNumber &&
            cell->directoryRecordType() == recordType) {
            const QRectF bounds = cell->boundingRect();
            const QPointF pos = cell->scenePos();
            // The rectangle starts one grid line above and left of the matching cell and spans a
            // full layout from there. With lines of 2, cells of 100 by 50, two columns and one row
            // it measures 3*2 + 2*100 = 206 by 2*2 + 50 = 54.
            return QRectF(pos.x() - s, pos.y() - s, (layout.cols + 1) * s + layout.cols * bounds.width(),
                          (layout.rows + 1) * s + layout.rows * bounds.height());
        }
    }
    // No matching cell gives an empty rectangle at the origin, so callers must test for it before
    // moving the view there.
    return QRectF(0, 0, 0, 0);
}

QRectF ZeGridBoxItem::getCurrentViewGeometry(ZeDicomImage* image)
{
    if (!image)
        return QRectF(0, 0, 0, 0);
    return getCurrentViewGeometry(image->sopInstanceUid(), image->frameNumber(),
                                  image->directoryRecordType());
}

// Matches on UID, record type and frame number together, because the frames of a multi-frame
// object share one UID.
ZeGridItem* ZeGridBoxItem::getGridItem(ZeDicomImage* image)
{
    if (!image)
        return nullptr;
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        if (cell->sopInstanceUid() == image->sopInstanceUid() &&
            cell->directoryRecordType() == image->directoryRecordType() &&
            cell->frameNumber() == image->frameNumber())
            return cell;
    }
    return nullptr;
}

// Uses the same three keys as the image lookup but takes them from the directory node, so a cell
// is found even before it has an image.
ZeGridItem* ZeGridBoxItem::getGridItem(ZeDicomDirNode* node)
{
    if (!node)
        return nullptr;
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        if (cell->sopInstanceUid() == node->referencedSopInstanceUid() &&
            cell->directoryRecordType() == node->directoryRecordType() &&
            cell->frameNumber() == node->frameNumber())
            return cell;
    }
    return nullptr;
}

ZeGridItem* ZeGridBoxItem::getGridItem(ZeSelectionCell* selection)
{
    if (!selection)
        return nullptr;
    // The cell's centre lies in the ring's hole: it is tested against the
    // ring's outer rectangle, not against its shape.
    const QRectF outer = selection->outerRect();
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        // The cell's centre is brought into the selection's own coordinates, the ones outerRect()
        // is given in.
        const QPointF centre = selection->mapFromItem(cell, cell->boundingRect().center());
        if (outer.contains(centre))
            return cell;
    }
    return nullptr;
}

ZeDicomImage* ZeGridBoxItem::getImageAt(QGraphicsItem* item)
{
    if (!item)
        return nullptr;
    const QPointF centre = item->mapToScene(item->boundingRect().center());
    ZeGridItem* last = nullptr;
    const QList<ZeGridItem*> cells = allGridItems();
    for (ZeGridItem* cell : cells) {
        // The last cell whose shape holds the item's centre wins. If that cell is empty the result
        // is null, even when an earlier match had an image.
        if (cell->shape().contains(cell->mapFromScene(centre)))
            last = cell;
    }
    return last ? last->dicomImage() : nullptr;
}

bool ZeGridBoxItem::getGridModeMismatch()
{
    const QList<ZeDicomDirNode*> nodes = currentNodes();
    if (nodes.isEmpty())
        return false;
    // The first node alone decides for the whole series. Cine expects a multi-frame node and still
    // mode a single-frame one, while other modes do not mismatch.
    const bool multiFrame = nodes.first()->multiFrame();
    if (m_currentMode == Cine)
        return !multiFrame;
    if (m_currentMode == Still)
        return multiFrame;
    return false;
}

QSizeF ZeGridBoxItem::sceneSize(int count, int rows, int cols)
{
    if (m_currentSeries < 0 || m_currentSeries >= m_currentLayouts.size()) {
        const QRect frame = geometry();
        // QRect's right() and bottom() lie one short of left plus width and top plus height, hence
        // the added 1.
        return QSizeF(frame.right() - frame.left() + 1, frame.bottom() - frame.top() + 1);
    }
    const ZeGridLayout layout = m_currentLayouts.at(m_currentSeries);
    const double s = m_gridThickness;
    // At least one column is assumed, because the row count below divides by it.
    cols = qMax(1, cols);
    const double w = (cols + 1) * s + cols * layout.cellWidth;
    double h = 0;
    if (rows * cols >= count)
        h = (rows + 1) * s + rows * layout.cellHeight;
    else
        h = (layout.cellHeight + s) * std::ceil(double(count) / cols) + s;
    return QSizeF(w, h);
}

void ZeGridBoxItem::clearUnmeasuredRegions(ZeDicomImage* image)
{
    if (!image)
        return;
    // A single stored record for this image is enough to keep all its regions.
    for (const ZeMeasureRecord* record : measureRecords) {
        if (record->sopInstanceUid == image->sopInstanceUid() &&
            record->directoryRecordType == image->directoryRecordType() &&
            record->frameNumber == image->frameNumber())
            return;
    }
    // Deleting the image's measure items ends a drawing that has its items there.
    bool hasMeasureItems = image->noteRegion() && !image->noteRegion()->childItems().isEmpty();
    for (const ZeCalibrationRegion& record : image->measurementRegions()) {
        const ZeMeasureRegion* region = image->measureRegion(record.id);
        hasMeasureItems = hasMeasureItems || (region && !region->childItems().isEmpty());
    }
    // The drawing state is reset only if items are about to go, so clearing an image without any
    // leaves a drawing elsewhere alone. It must happen before the regions, and the items in them,
    // are removed.
    if (hasMeasureItems)
        resetMeasureBool();
    image->removeMeasureRegions();
}
