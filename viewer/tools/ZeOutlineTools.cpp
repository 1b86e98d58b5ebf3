/*
 * Builds closed outlines click by click inside one measure region. A press is first vetted by
 * outlineVertexRegion, then recorded by takeVertexPress, and its region position is appended to
 * the context's vertexList, from which the drawn polygon is set; the moves draw a temporary extra
 * vertex at the pointer. The area tool finishes its outline itself on a double click, while
 * morphometry stops at its tenth vertex and hands over to the vertebra chooser. Both tools share
 * the context's vertexList, so it is emptied on a reset and again when a new outline begins.
 */
#include "ZeOutlineTools.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"

#include <QFontMetricsF>
#include <QTextDocument>
#include <QGraphicsSceneMouseEvent>

ZeMeasureRegion* outlineVertexRegion(ZeToolContext* c, QPointF scenePos, bool first)
{
    ZeGridBoxItem* box = c->box();
    if (!box || !c->image() || !box->isInMeasureRegion(scenePos))
        return nullptr;
    ZeMeasureRegion* region = box->measureRegionAt(scenePos);
    if (!box->checkCalibration(region))
        return nullptr;
    // The start region has to be set before sameRegion is asked, as that checks the point against
    // it; otherwise a first vertex would be compared with an earlier outline's region.
    if (first)
        c->measureStartRegion = region;
    return c->sameRegion(scenePos);
}

// The press becomes the measurement's latest press; the group is opened on
// the first vertex.
static void takeVertexPress(ZeToolContext* c, int measureType, QPointF scenePos, ZeMeasureRegion* region)
{
    // Both branches have to leave pressRegionPos current, because the callers append it to
    // vertexList next.
    if (!c->currentMeasure) {
        c->openMeasure(measureType, scenePos, region);
    } else {
        c->pressScenePos = scenePos;
        c->pressRegionPos = region->mapFromScene(scenePos);
    }
}

// ---- Area -----------------------------------------------------------------------------------

void ZeAreaTool::reset()
{
    context()->discardCurrentMeasure();
    context()->vertexList.clear();
    m_polygon = nullptr;
}

void ZeAreaTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    // The scene hands the second click of a double click on as a press too,
    // after the double click has finished the outline: its vertex is the
    // first click's, and it must not start a new outline.
    if (!event || event->type() == QEvent::GraphicsSceneMouseDoubleClick)
        return;
    ZeMeasureRegion* region = outlineVertexRegion(c, event->scenePos(), !m_polygon);
    if (!region)
        return;
    takeVertexPress(c, ZeMeasure::Area, event->scenePos(), region);
    // Remembered before the polygon is created, since m_polygon is no longer null by the time the
    // item has to be added to the group, which happens once per outline.
    const bool fresh = !m_polygon;
    if (fresh) {
        ZeGridBoxItem* box = c->box();
        m_polygon = new ZeMeasurePolygon(c->settings().showResizer, box->misureColor(c->image()),
                                         box->selectedMisureColor());
        c->vertexList.clear();
    }
    c->vertexList << c->pressRegionPos;
    m_polygon->setPolygon(c->vertexList);
    if (fresh)
        c->addToMeasure(m_polygon);
    c->hangMeasure(region);
}

void ZeAreaTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !m_polygon)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    // A rubber-band vertex at the pointer; the vertices stay as clicked.
    m_polygon->setPolygon(QPolygonF(c->vertexList) << region->mapFromScene(event->scenePos()));
    c->repaint();
}

// An early return leaves the outline as it is, so the user can go on adding vertices or
// double-click again in the start region.
void ZeAreaTool::doubleClick(QPointF scenePos)
{
    ZeToolContext* c = context();
    if (!m_polygon || !c->image() || !c->currentMeasure)
        return;
    ZeMeasureRegion* region = c->sameRegion(scenePos);
    if (!region)
        return;
    double sx = 0.0;
    double sy = 0.0;
    // Without a spacing in force the outline stays open: no value is made up.
    if (!c->startRegionSpacing(&sx, &sy))
        return;
    // Drops the temporary vertex of the last move, so that the area is taken from the clicked
    // vertices alone.
    m_polygon->setPolygon(c->vertexList);
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Area, region->id);
    record->polygonTemplate = ZeMisurePolygon(c->settings().showResizer, c->vertexList, m_polygon->color,
                                              m_polygon->selectedColor);

    ZeSceneText* label = c->makeLabel(m_polygon->color, m_polygon->selectedColor);
    const QString text =
        QStringLiteral("A: ") + c->number(m_polygon->area(sx, sy, 1.0)) + QStringLiteral(" mm2");
    label->setText(text);
    const QPointF centre = m_polygon->polygon().boundingRect().center();
    // Centred on the outline on screen, at any zoom.
    const QSizeF size = QFontMetricsF(label->labelFont()).boundingRect(text).size();
    label->setPos(centre);
    // The text starts inside the document's margin, so the margin is added to half the size: a 60
    // by 12 text with margin 4 is shifted by (-34, -10).
    const double margin = label->document()->documentMargin();
    label->setScreenOffset(QPointF(-size.width() / 2 - margin, -size.height() / 2 - margin));
    label->show();
    // The connector starts at the first clicked vertex, not at the label's place in the centre.
    c->placeConnector(c->vertexList.isEmpty() ? centre : c->vertexList.first());

    c->finishMeasure(record, region, false, true);
    // Cleared after finishMeasure and the connector have had their use of the outline; a null
    // m_polygon makes the next press a first vertex.
    c->vertexList.clear();
    m_polygon = nullptr;
}

// ---- Morphometry ------------------------------------------------------------------------------

void ZeMorphometryTool::reset()
{
    context()->discardCurrentMeasure();
    context()->vertexList.clear();
}

void ZeMorphometryTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event)
        return;
    ZeMeasureRegion* region = outlineVertexRegion(c, event->scenePos(), !c->morphometryItem);
    if (!region)
        return;
    takeVertexPress(c, ZeMeasure::Morphometry, event->scenePos(), region);
    // Set on each accepted press whatever the showResizer setting says; the group exists by now
    // because takeVertexPress opens it when needed.
    c->currentMeasure->showResizer = true;
    const bool fresh = !c->morphometryItem;
    if (fresh) {
        ZeGridBoxItem* box = c->box();
        c->morphometryItem = new ZeMeasureMorphometry(box->misureColor(c->image()), box->selectedMisureColor());
        c->vertexList.clear();
    }
    // With ten vertices placed, a further click updates the press position above but adds no
    // vertex.
    if (c->vertexList.size() >= Points)
        return;
    c->vertexList << c->pressRegionPos;
    c->morphometryItem->setPolygon(c->vertexList);
    if (fresh)
        c->addToMeasure(c->morphometryItem);
    c->hangMeasure(region);
    // The check above lets the list reach ten once per outline, so the chooser opens on that click
    // and not on later ones.
    if (c->vertexList.size() == Points)
        c->box()->openVertebraChooser();
}

void ZeMorphometryTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    // Once ten vertices are placed the outline no longer follows the pointer, and it stays as
    // clicked while the chooser is answered.
    if (!event || !c->morphometryItem || c->vertexList.size() >= Points)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    c->morphometryItem->setPolygon(QPolygonF(c->vertexList) << region->mapFromScene(event->scenePos()));
    c->repaint();
}
