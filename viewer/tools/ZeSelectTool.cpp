/*
 * Selects measurements with a rubber band, or drags one part of a selected measurement. The press
 * decides between the two: a label, text or arrow of a selected group under the pointer starts a
 * drag, anything else starts a band. The moves then stretch the band or shift the item, and the
 * release either sets the scene's selection or writes the new position to the record and rebuilds
 * the group. The group can vanish during a drag, so it is looked up in the scene before it is
 * used.
 */
#include "ZeSelectTool.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeNoteRegion.h"
#include "ZeRubberBand.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"
#include "ZeToolContext.h"
#include "ZeView.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>

namespace {

// The view's transform, so that the texts drawn at screen size are found
// where they are seen.
QTransform viewTransformOf(ZeGridBoxItem* box)
{
    ZeView* view = box->view();
    return view ? view->viewportTransform() : QTransform();
}

} // namespace

// The scene may still hold the band after the tool is gone; without release() the band's
// destructor would then write to the tool's freed m_band.
ZeSelectTool::~ZeSelectTool()
{
    if (m_band)
        m_band->release();
}

// Compares the pointer with the scene's items without dereferencing it, as the group may have been
// deleted since the press. The item pointers of the drag are used after this check.
bool ZeSelectTool::draggedGroupAlive() const
{
    ZeGridBoxItem* box = context()->box();
    if (!m_group || !box || !box->scene())
        return false;
    const QList<QGraphicsItem*> items = box->scene()->items();
    return items.contains(m_group);
}

void ZeSelectTool::endDrag()
{
    m_dragging = false;
    m_group = nullptr;
    m_label = nullptr;
    m_text = nullptr;
    m_arrow = nullptr;
}

void ZeSelectTool::repaintCurrentCell()
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (box && image)
        if (ZeGridItem* cell = box->getGridItem(image))
            cell->update();
}

void ZeSelectTool::reset()
{
    // A band takes precedence and ends the reset; a drag just forgets its pointers, and the item
    // stays where it was moved.
    if (m_selecting || m_band) {
        discardRubberBand(&m_band);
        m_selecting = false;
        return;
    }
    if (m_dragging)
        endDrag();
}

void ZeSelectTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    if (!event || !box || !box->scene())
        return;
    ZeScene* scene = box->scene();
    const QPointF position = event->scenePos();
    if (!scene->selectedItems().isEmpty()) {
        // Descending order puts the topmost item first, so that one wins when selected items
        // overlap.
        const QList<QGraphicsItem*> under =
            scene->items(position, Qt::IntersectsItemShape, Qt::DescendingOrder, viewTransformOf(box));
        for (QGraphicsItem* item : under) {
            // Qt's selection: a grouped item counts as selected with its group.
            if (!item->isSelected())
                continue;
            auto* label = dynamic_cast<ZeSceneText*>(item);
            auto* text = dynamic_cast<ZeTextItem*>(item);
            auto* arrow = dynamic_cast<ZeMeasureArrowLine*>(item);
            if ((!label || !item->isVisible()) && !text && !arrow)
                continue;
            auto* group = dynamic_cast<ZeMeasure*>(item->group());
            if (!group)
                continue;
            // Clears the item pointers of an earlier drag, so that just one of m_label, m_text and
            // m_arrow is set afterwards; move() picks its branch by them.
            endDrag();
            m_group = group;
            if (label && item->isVisible())
                m_label = label;
            else if (text)
                m_text = text;
            else
                m_arrow = arrow;
            m_dragging = true;
            return;
        }
    }
    if (ZeView* view = box->view())
        view->setCursor(Qt::ArrowCursor);
    // Nothing to drag was found, so a band starts at the pointer, and any band left over is
    // discarded first.
    m_dragging = false;
    m_selecting = true;
    discardRubberBand(&m_band);
    m_band = new ZeRubberBand(position, &m_band);
    scene->addItem(m_band);
}

void ZeSelectTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    if (!event || !box)
        return;
    if (m_selecting) {
        if (!m_band)
            return;
        if (ZeView* view = box->view())
            if (view->cursor().shape() == Qt::OpenHandCursor)
                box->changeCursor(QCursor(Qt::ClosedHandCursor));
        m_band->stretchTo(event->scenePos());
        repaintCurrentCell();
        return;
    }
    if (!m_dragging || !draggedGroupAlive())
        return;
    ZeDicomImage* image = context()->image();
    // Both points are mapped before subtracting, so the step is in the item's own units: in a
    // region drawn at twice its size, 10 scene units give 5.
    auto offsetIn = [&](const QGraphicsItem* item) {
        return item->mapFromScene(event->scenePos()) - item->mapFromScene(event->lastScenePos());
    };
    if (m_label) {
        // The label follows the region under the mouse and freezes outside every region.
        ZeMeasureRegion* region = box->measureRegionAt(event->scenePos());
        if (!region)
            return;
        const QPointF d = offsetIn(region);
        m_label->moveBy(d.x(), d.y());
    } else if (m_text) {
        if (!image || !image->noteRegion())
            return;
        const QPointF d = offsetIn(image->noteRegion().data());
        m_text->moveBy(d.x(), d.y());
    } else if (m_arrow) {
        // Only an arrow with its head at the start moves.
        if (m_arrow->arrowEnd() == 0 && image && image->noteRegion()) {
            const QPointF d = offsetIn(image->noteRegion().data());
            m_arrow->moveBy(d.x(), d.y());
        }
    }
    m_group->update();
    repaintCurrentCell();
}

void ZeSelectTool::release(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    if (!box)
        return;
    if (m_selecting) {
        if (ZeView* view = box->view())
            if (view->cursor().shape() != Qt::ArrowCursor)
                box->changeCursor(QCursor(Qt::ArrowCursor));
        if (ZeScene* scene = box->scene()) {
            if (m_band) {
                // A band drawn leftwards or upwards selects what it crosses too.
                QPainterPath path;
                // Pressed at (100, 100) and released at (60, 80), the band has width -40 and
                // height -20, and becomes left 60, top 80, 40 by 20.
                path.addRect(m_band->rect().normalized());
                // The new selection replaces the old one. A click without a drag leaves the 1 by 1
                // band, which selects what lies under it.
                scene->setSelectionArea(path, Qt::ReplaceSelection, Qt::IntersectsItemShape, viewTransformOf(box));
            }
            if (ZeBoxHost* window = context()->window())
                window->showRemoveSelectedMeasures(!scene->selectedItems().isEmpty());
        }
        discardRubberBand(&m_band);
        m_selecting = false;
        repaintCurrentCell();
    }
    if (m_dragging && draggedGroupAlive())
        rebuildDraggedGroup();
    endDrag();
}

// The dragged group's record takes the new positions, and a new group of the
// same id and kind takes the items, so that its bounds follow the moved item.
void ZeSelectTool::rebuildDraggedGroup()
{
    ZeGridBoxItem* box = context()->box();
    ZeMeasure* old = m_group;
    // Without a record nothing is rebuilt, and the group stays as the drag left it.
    ZeMeasureRecord* record = findMeasureRecord(old, box->measureRecords);
    if (!record)
        return;
    ZeTextItem* text = nullptr;
    ZeMeasureArrowLine* arrow = nullptr;
    ZeSceneText* label = nullptr;
    bool hasPoint = false;
    // The list is a copy, so moving the children to the new group below does not disturb the loop
    // over it.
    const QList<QGraphicsItem*> children = old->childItems();
    for (QGraphicsItem* child : children) {
        if (!text)
            text = dynamic_cast<ZeTextItem*>(child);
        if (!arrow)
            arrow = dynamic_cast<ZeMeasureArrowLine*>(child);
        if (!label)
            label = dynamic_cast<ZeSceneText*>(child);
        hasPoint = hasPoint || dynamic_cast<ZeMeasurePoint*>(child);
    }
    if (text) {
        const ZeTextTemplate now = fromText(text);
        // An existing template takes just the new position and keeps its other values; a missing
        // one is filled from the item. The arrow and label below follow the same pattern.
        if (record->textTemplate)
            record->textTemplate->position = now.position;
        else
            record->textTemplate = now;
    }
    if (arrow) {
        const ZeLineTemplate now = fromLine(arrow, *arrow);
        if (record->firstLineTemplate)
            record->firstLineTemplate->line = now.line;
        else
            record->firstLineTemplate = now;
    }
    bool belowRegion = false;
    if (label) {
        const ZeLabelTemplate now = fromLabel(label);
        if (record->labelTemplate) {
            record->labelTemplate->position = now.position;
            record->labelTemplate->connectorShown = now.connectorShown;
            record->labelTemplate->connectorStart = now.connectorStart;
        } else {
            record->labelTemplate = now;
        }
        record->liveLabel = label;
        belowRegion = !hasPoint;
    }
    // Groups with a label and no point go back to their region; texts,
    // arrows and pixel values to the note region.
    QGraphicsItem* hanger = nullptr;
    if (ZeDicomImage* image = context()->image()) {
        if (belowRegion)
            hanger = image->measureRegion(record->regionId);
        else
            hanger = image->noteRegion().data();
    }
    // Without an image, or when it has no such region, the new group stays below the old one's
    // parent.
    if (!hanger)
        hanger = old->parentItem();
    auto* rebuilt = new ZeMeasure(context()->settings().showResizer, box, hanger);
    rebuilt->measureType = old->measureType;
    rebuilt->id = old->id;
    // The children have to change groups before the old one is deleted, because deleting a
    // graphics item deletes its children too.
    for (QGraphicsItem* child : children)
        zeAddToGroup(rebuilt, child);
    old->setSelected(false);
    box->removeFromScene(old);
    delete old;
    m_group = nullptr;
    // Selected again, so that the next press on one of its parts can start another drag.
    rebuilt->setSelected(true);
    repaintCurrentCell();
}
