// The selection frame of the current image: finding the cell, framing it and
// making its image the box's current image.
#include "ZeGridBoxItem.h"

#include "ZeBaseItem.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"

#include <QBrush>
#include <QPen>

#include <cmath>

namespace {

// Equal within a relative 1e-12; against zero within 1e-12.
bool samePosition(double a, double b)
{
    // A relative tolerance shrinks to nothing at zero: for 0 and 1e-13 the test below would demand
    // exact equality, so zero gets an absolute one.
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    // Scaling by the smaller magnitude keeps the test symmetric: near 200 the allowed difference
    // is about 2e-10.
    return std::abs(a - b) <= 1e-12 * qMin(std::abs(a), std::abs(b));
}

// Null when the cell is null-free but has no image child yet; callers take that as nothing to
// select.
ZeDicomImage* firstImageOf(ZeGridItem* cell)
{
    const QList<QGraphicsItem*> children = cell->childItems();
    for (QGraphicsItem* child : children) {
        if (auto* image = dynamic_cast<ZeDicomImage*>(child))
            return image;
    }
    return nullptr;
}

} // namespace

// Builds a new frame on each call and neither stores nor parents it: the caller must do both. The
// position is meant in the coordinates of the future parent, because setting a parent later leaves
// it unchanged.
QPointer<ZeSelectionCell> ZeGridBoxItem::drawSelectionCell(QRectF rectangle, QPointF position)
{
    const double t = m_gridThickness;
    auto* frame = new ZeSelectionCell(ZeSelectionCell::ring(rectangle, t));
    // A cosmetic pen: the ring's bounding rectangle is its outer rectangle.
    frame->setPen(QPen(QBrush(m_selectionColor), 0, Qt::DotLine));
    frame->setBrush(QBrush(m_selectionColor, Qt::Dense3Pattern));
    frame->setZValue(10000);
    // With a thickness above 1 the frame sits one unit further right and down; frameCell repeats
    // this shift when it moves an existing frame.
    frame->setPos(t > 1 ? position + QPointF(1, 1) : position);
    if (m_scene)
        m_scene->update();
    if (m_view)
        m_view->viewport()->update();
    return frame;
}

// Frames the first child cell that matches all three values and returns it. Without a match it
// returns null and leaves any earlier frame where it was.
ZeGridItem* ZeGridBoxItem::drawSelection(const QString& sopInstanceUid, int frameNumber, const QString& recordType)
{
    if (!m_baseItem)
        return nullptr;
    const QList<QGraphicsItem*> children = m_baseItem->childItems();
    for (QGraphicsItem* child : children) {
        auto* cell = dynamic_cast<ZeGridItem*>(child);
        if (cell && cell->sopInstanceUid() == sopInstanceUid && cell->directoryRecordType() == recordType &&
            cell->frameNumber() == frameNumber) {
            frameCell(cell);
            return cell;
        }
    }
    return nullptr;
}

// The series index tells apart cells that agree in the other three values.
ZeGridItem* ZeGridBoxItem::drawSelection(const QString& sopInstanceUid, int frameNumber, int seriesIndex,
                                         const QString& recordType)
{
    if (!m_baseItem)
        return nullptr;
    const QList<QGraphicsItem*> children = m_baseItem->childItems();
    for (QGraphicsItem* child : children) {
        auto* cell = dynamic_cast<ZeGridItem*>(child);
        if (cell && cell->sopInstanceUid() == sopInstanceUid && cell->directoryRecordType() == recordType &&
            cell->frameNumber() == frameNumber && cell->seriesIndex() == seriesIndex) {
            frameCell(cell);
            return cell;
        }
    }
    return nullptr;
}

// Needs a base item, which both drawSelection overloads check first. One frame is reused while its
// size fits.
void ZeGridBoxItem::frameCell(ZeGridItem* cell)
{
    const double t = m_gridThickness;
    const QRectF bounds = cell->boundingRect();
    // The ring surrounds the cell: with thickness 3, a 200 by 100 cell at (50, 40) gives a 206 by
    // 106 frame and the target (47, 37).
    const double w = bounds.width() + 2 * t;
    const double h = bounds.height() + 2 * t;
    const QPointF target = cell->pos() - QPointF(t, t);
    ZeBaseItem* container = m_baseItem.data();

    auto build = [&]() {
        m_selectionCell = drawSelectionCell(QRectF(0, 0, w, h), target);
        m_selectionCell->setParentItem(container);
        container->update();
        if (m_view)
            m_view->viewport()->update();
    };

    if (!m_selectionCell) {
        build();
        return;
    }
    ZeSelectionCell* frame = m_selectionCell.data();
    if (samePosition(frame->pos().x(), target.x()) && samePosition(frame->pos().y(), target.y()))
        return;
    const QRectF outer = frame->outerRect();
    if (outer.width() != w || outer.height() != h) {
        // Taking the frame out of the scene first hands its ownership back, so it can be deleted
        // here.
        if (m_scene && frame->scene() == m_scene)
            m_scene->removeItem(frame);
        delete frame;
        m_selectionCell = nullptr;
        build();
        return;
    }
    // The move repaints where the frame was and where it goes; nothing else
    // of the page changes, and a step that scrolls the view keeps the pixels
    // it scrolls instead of painting the whole page again.
    frame->setPos(t > 1 ? target + QPointF(1, 1) : target);
    // A frame outside the box's scene joins the container again, and with it the container's
    // scene.
    if (frame->scene() != m_scene.data()) {
        if (frame->scene())
            frame->scene()->removeItem(frame);
        frame->setParentItem(container);
    }
}

// The signal goes out only on a change, after the member is set, so receivers already see the new
// image. The window level text is refreshed even for the same image.
void ZeGridBoxItem::makeCurrent(ZeDicomImage* image)
{
    if (image != m_currentImage) {
        m_currentImage = image;
        emit imageSelectedChanged(image, boxNumber());
    }
    setOriginalWindowLevel(m_currentImage);
}

bool ZeGridBoxItem::itemSelection(QPointF scenePos)
{
    if (!m_baseItem)
        return false;
    ZeGridItem* hit = nullptr;
    const QList<QGraphicsItem*> children = m_baseItem->childItems();
    for (QGraphicsItem* child : children) {
        auto* cell = dynamic_cast<ZeGridItem*>(child);
        // No break here: children come in stacking order, so the topmost cell under the point
        // wins.
        if (cell && cell->shape().contains(cell->mapFromScene(scenePos)))
            hit = cell;
    }
    if (hit) {
        drawSelection(hit->sopInstanceUid(), hit->frameNumber(), hit->directoryRecordType());
        if (ZeDicomImage* image = hit->dicomImage()) {
            makeCurrent(image);
            return true;
        }
    }
    // The gap between cells, or a cell still waiting for its image (which
    // keeps the frame drawn around it).
    if (m_currentImage) {
        // Cleared before the signal, and only when an image was current, so repeated clicks in a
        // gap emit once.
        m_currentImage = nullptr;
        emit imageSelectedChanged(nullptr, boxNumber());
    }
    return false;
}

// A cell without an image is still framed, but the result is false and the current image stays,
// unlike with the point version.
bool ZeGridBoxItem::itemSelection(const QString& sopInstanceUid, int frameNumber, const QString& recordType)
{
    ZeGridItem* cell = drawSelection(sopInstanceUid, frameNumber, recordType);
    ZeDicomImage* image = cell ? firstImageOf(cell) : nullptr;
    if (!image)
        return false;
    makeCurrent(image);
    return true;
}

bool ZeGridBoxItem::itemSelection(const QString& sopInstanceUid, int frameNumber, int seriesIndex,
                                  const QString& recordType)
{
    // The frame is drawn before the image is looked up, so false does not mean that nothing was
    // framed.
    ZeGridItem* cell = drawSelection(sopInstanceUid, frameNumber, seriesIndex, recordType);
    ZeDicomImage* image = cell ? firstImageOf(cell) : nullptr;
    if (!image)
        return false;
    makeCurrent(image);
    return true;
}
