// The vertebra choice that finishes a morphometry outline, and the report of
// a finished outline on a right click.
#include "ZeGridBoxItem.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeMouseTool.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"

#include <QGraphicsScene>
#include <QTextDocument>

namespace {

constexpr int MorphometryAction = 3;
constexpr int SelectAction = 18;

ZeMeasureMorphometry* outlineOf(ZeMeasure* group)
{
    if (!group)
        return nullptr;
    for (QGraphicsItem* child : group->childItems())
        if (auto* outline = dynamic_cast<ZeMeasureMorphometry*>(child))
            return outline;
    return nullptr;
}

} // namespace

void ZeGridBoxItem::openVertebraChooser()
{
    // One chooser at a time: an older one still open goes first.
    delete m_morphometryDialog.data();
    auto* dialog = new ZeMorphometryDialog(this);
    m_morphometryDialog = dialog;
    // Queued: the chooser has finished closing before the outline is
    // finished or dropped.
    connect(dialog, &ZeMorphometryDialog::vertebraSelected, this, &ZeGridBoxItem::vertebraSelected,
            Qt::QueuedConnection);
    connect(dialog, &QDialog::rejected, this, &ZeGridBoxItem::abandonMorphometryOutline, Qt::QueuedConnection);
    dialog->show();
}

void ZeGridBoxItem::abandonMorphometryOutline()
{
    // The tool forgets its points first, then the group with the outline
    // goes (the tool may already have discarded it).
    if (ZeMouseTool* tool = mouseTool(MorphometryAction))
        tool->reset();
    toolContext()->discardCurrentMeasure();
}

void ZeGridBoxItem::vertebraSelected(ZeMorphometryDialog::Vertebra vertebra)
{
    ZeToolContext* context = toolContext();
    ZeDicomImage* image = m_currentImage;
    ZeMeasure* group = context->currentMeasure;
    ZeMeasureMorphometry* outline = outlineOf(group);
    if (!image || !outline)
        return;
    ZeMeasureRegion* region = context->measureStartRegion.data();
    if (!region)
        region = dynamic_cast<ZeMeasureRegion*>(group->parentItem());
    if (!region)
        return;

    outline->setVertebra(int(vertebra));

    // Without a usable spacing the outline is still kept; its report then
    // says it cannot be assessed.
    double sx = -1.0;
    double sy = -1.0;
    if (!measureSpacing(image, region, &sx, &sy)) {
        sx = -1.0;
        sy = -1.0;
    }
    const QString report = outline->morphometryReport(sx, sy, 1.0);

    // The label is the one step of its own: it is made in the drawing
    // group at the middle of the outline, its connector from the first
    // point. Finishing the measure then moves every item into the finished
    // group under the region and stores the record with the label.
    if (ZeSceneText* label = context->makeLabel(outline->color, outline->selectedColor)) {
        label->setPointSize(measureFontSize());
        label->setText(ZeMorphometryDialog::vertebraName(int(vertebra)));
        const QPointF centre = outline->mapRectToItem(group, outline->boundingRect()).center();
        // Centred on the outline on screen, at any zoom.
        label->setPos(centre);
        const double margin = label->document()->documentMargin();
        label->setScreenOffset(
            QPointF(-label->labelWidth() / 2.0 - margin, -label->labelHeight() / 2.0 - margin));
        label->show();
        if (ZeTextSpline* connector = label->connector()) {
            const QPolygonF points = outline->polygon();
            const QPointF start = points.isEmpty() ? centre : outline->mapToItem(group, points.first());
            connector->setPoints(label->pos(), start);
            connector->show();
        }
    }
    ZeMeasureRecord* record = newMeasureRecord(image, ZeMeasure::Morphometry, region->id);
    record->polygonTemplate = fromPolygon(outline, ZeMisure(true, outline->color, outline->selectedColor));
    record->vertebra = int(vertebra);
    context->finishMeasure(record, region, false, true);
    image->setMeasuresApplied(true);

    // The tool's points and outline are finished now: it starts afresh
    // (nothing is discarded, the group is no longer the one being drawn).
    if (ZeMouseTool* tool = mouseTool(MorphometryAction))
        tool->reset();

    showMorphometryMessage(report);
}

bool ZeGridBoxItem::showMorphometryReportAt(QPointF scenePos)
{
    if (!m_scene || !m_window || m_window->currentAction() != SelectAction || m_scene->selectedItems().isEmpty())
        return false;
    ZeMeasureMorphometry* outline = nullptr;
    for (QGraphicsItem* item : m_scene->items(scenePos)) {
        if ((outline = dynamic_cast<ZeMeasureMorphometry*>(item)))
            break;
    }
    ZeMeasureRegion* region = outline ? measureRegionAt(scenePos) : nullptr;
    if (region) {
        double sx = -1.0;
        double sy = -1.0;
        if (!measureSpacing(m_currentImage, region, &sx, &sy)) {
            sx = -1.0;
            sy = -1.0;
        }
        showMorphometryMessage(outline->morphometryReport(sx, sy, 1.0));
    }
    // With selected items the right press does nothing else.
    return true;
}
