/*
 * Carries the state of the one measurement in progress and the steps the drawing tools run on it.
 * A press goes through startCheck, openMeasure, addToMeasure and hangMeasure; later events use
 * sameRegion and the distance helpers. At the end newRecord and finishMeasure turn the group into
 * a stored measurement, or discardCurrentMeasure drops it. The steps talk to each other through
 * currentMeasure, currentLabel and measureStartRegion, so their order matters.
 */
#include "ZeToolContext.h"

#include "ZeBoxHost.h"
#include "ZeGridBoxItem.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeSceneText.h"
#include "ZeUtilities.h"

#include <QGraphicsScene>

#include <cmath>

ZeBoxHost* ZeToolContext::window() const
{
    return m_box ? m_box->window() : nullptr;
}

ZeDicomImage* ZeToolContext::image() const
{
    return m_box ? m_box->currentImage() : nullptr;
}

ZeMeasureSettings ZeToolContext::settings() const
{
    // Without a box the struct's own defaults are returned, for example font size 20 and precision
    // 2.
    ZeMeasureSettings s;
    if (!m_box)
        return s;
    s.fontSize = m_box->m_measureFontSize;
    s.precision = m_box->m_measurePrecision;
    s.splineLabels = m_box->m_splineLine;
    s.randomColor = m_box->m_randomMeasureColor;
    s.colour = m_box->m_measureColor;
    s.selectedColour = m_box->m_selectedMeasureColor;
    s.showResizer = m_box->m_window && m_box->m_window->lineResizerShown();
    return s;
}

int ZeToolContext::dragThreshold() const
{
    ZeBoxHost* host = window();
    return host ? host->dragThreshold() : -1;
}

void ZeToolContext::discardCurrentMeasure()
{
    ZeMeasure* group = currentMeasure;
    // The plain pointers are cleared even when there is no group, because firstItem and
    // morphometryItem may point to children that die with it. currentLabel is a QPointer and
    // clears itself.
    currentMeasure = nullptr;
    firstItem = nullptr;
    morphometryItem = nullptr;
    if (!group)
        return;
    // removeItem hands ownership back from the scene; deleting the group then destroys its
    // children too.
    if (QGraphicsScene* scene = group->scene())
        scene->removeItem(group);
    delete group;
}

// ---- Steps shared by the drawing tools ----------------------------------------------------

bool ZeToolContext::startCheck(QPointF scenePos)
{
    if (!m_box || !m_box->isInMeasureRegion(scenePos))
        return false;
    ZeMeasureRegion* region = m_box->measureRegionAt(scenePos);
    if (!m_box->checkCalibration(region))
        return false;
    // Stored only after both checks pass, so a refused press leaves the previous start region in
    // place.
    measureStartRegion = region;
    return true;
}

ZeMeasureRegion* ZeToolContext::sameRegion(QPointF scenePos) const
{
    if (!m_box || !measureStartRegion)
        return nullptr;
    ZeMeasureRegion* region = m_box->measureRegionAt(scenePos);
    // The start region is a QPointer: if that region has been destroyed, the check above already
    // answered null, and no stale address is compared.
    return region && region == measureStartRegion.data() ? region : nullptr;
}

// The flags swap on each accepted press. From armed=true, started=false the first press gives
// false/true and returns the region; the second gives true/false and returns null. A press refused
// by its check changes neither flag, so the user can simply click again. With both flags false
// nothing happens.
ZeMeasureRegion* ZeToolContext::twoClickPress(QPointF scenePos, bool& armed, bool& started, ClickCheck check)
{
    if (!m_box)
        return nullptr;
    const bool measure = check == ClickCheck::Measure;
    if (armed) {
        if (measure ? !startCheck(scenePos) : !m_box->isInMeasureRegion(scenePos))
            return nullptr;
        armed = false;
        started = true;
    } else if (started) {
        if (measure ? !sameRegion(scenePos) : !m_box->isInMeasureRegion(scenePos))
            return nullptr;
        armed = true;
        started = false;
        return nullptr;
    } else {
        return nullptr;
    }
    ZeMeasureRegion* region = measure ? sameRegion(scenePos) : m_box->measureRegionAt(scenePos);
    return image() ? region : nullptr;
}

ZeMeasure* ZeToolContext::openMeasure(int measureType, QPointF scenePos, QGraphicsItem* hanger)
{
    if (!m_box || !hanger)
        return nullptr;
    pressScenePos = scenePos;
    pressRegionPos = hanger->mapFromScene(scenePos);
    auto* group = new ZeMeasure(settings().showResizer, m_box, nullptr);
    group->measureType = measureType;
    // Overwrites the pointer without deleting an earlier group, so a measurement in progress has
    // to be finished or discarded before this call.
    currentMeasure = group;
    return group;
}

void ZeToolContext::hangMeasure(QGraphicsItem* hanger)
{
    if (!currentMeasure || !hanger)
        return;
    if (currentMeasure->parentItem() != hanger)
        currentMeasure->setParentItem(hanger);
    if (ZeDicomImage* current = image())
        current->setMeasuresApplied(true);
}

void ZeToolContext::addToMeasure(QGraphicsItem* item)
{
    if (!currentMeasure || !item)
        return;
    // An item without a parent has its geometry in the coordinates of the
    // item the group hangs below: it takes the group as its parent as it is
    // (the group sits at the origin of that item). An item with a parent
    // keeps its place in the scene.
    if (!item->parentItem() && currentMeasure->parentItem())
        item->setParentItem(currentMeasure->parentItem());
    zeAddToGroup(currentMeasure, item);
}

ZeSceneText* ZeToolContext::makeLabel(QColor colour, QColor selectedColour)
{
    if (!m_box)
        return nullptr;
    const QFont font(QStringLiteral("TimesNewRoman"), m_box->measureFontSize());
    const ZeMeasureSettings s = settings();
    auto* label = new ZeSceneText(font, colour, QColor(Qt::black), selectedColour, s.splineLabels, nullptr);
    // The label stays hidden until its tool shows it. A group must already be open, because
    // addToMeasure ignores the label when currentMeasure is null.
    label->hide();
    currentLabel = label;
    addToMeasure(label);
    if (ZeTextSpline* connector = label->connector())
        addToMeasure(connector);
    return label;
}

bool ZeToolContext::startRegionSpacing(double* sx, double* sy) const
{
    ZeDicomImage* current = image();
    if (!m_box || !current)
        return false;
    // The spacing is read into locals so that a failed lookup leaves the caller's variables as
    // they were.
    double x = -1.0;
    double y = -1.0;
    if (!m_box->measureSpacing(current, measureStartRegion.data(), &x, &y))
        return false;
    *sx = x;
    *sy = y;
    return true;
}

bool ZeToolContext::calibratedDistance(QPointF a, QPointF b, double* mm) const
{
    double sx = 0.0;
    double sy = 0.0;
    if (!startRegionSpacing(&sx, &sy))
        return false;
    // The trailing 1.0 and null arguments are passed the same way for each distance; a result that
    // is infinite or not a number is reported as 0 with a true return, so true does not imply a
    // positive length.
    const double d = measureDistance(a, b, sx, sy, nullptr, nullptr, 1.0);
    *mm = std::isfinite(d) ? d : 0.0;
    return true;
}

QString ZeToolContext::number(double value) const
{
    // With precision 2, a value of 3.14159 becomes "3.14" and 5 becomes "5.00".
    return QStringLiteral("%1").arg(value, 0, 'f', settings().precision);
}

void ZeToolContext::placeConnector(QPointF anchor)
{
    if (!currentLabel)
        return;
    if (ZeTextSpline* connector = currentLabel->connector()) {
        connector->setPoints(currentLabel->pos(), anchor);
        connector->show();
    }
}

void ZeToolContext::repaint()
{
    if (currentLabel)
        currentLabel->update();
    ZeDicomImage* current = image();
    if (!m_box || !current)
        return;
    if (ZeGridItem* cell = m_box->getGridItem(current))
        cell->update();
}

ZeMeasureRecord* ZeToolContext::newRecord(int measureType, int regionId) const
{
    ZeMeasureRecord* record = m_box ? m_box->newMeasureRecord(image(), measureType, regionId) : nullptr;
    if (!record)
        return nullptr;
    // Only these four kinds get the start region's spacing. If none is usable, the record is still
    // returned and keeps the spacing values it was created with.
    if (measureType == ZeMeasure::Distance || measureType == ZeMeasure::Ellipse ||
        measureType == ZeMeasure::Area || measureType == ZeMeasure::Circle) {
        double sx = -1.0;
        double sy = -1.0;
        if (startRegionSpacing(&sx, &sy)) {
            record->spacingX = sx;
            record->spacingY = sy;
        }
    }
    return record;
}

ZeMeasure* ZeToolContext::finishMeasure(ZeMeasureRecord* record, QGraphicsItem* hanger, bool deselect, bool withLabel)
{
    ZeMeasure* old = currentMeasure;
    // The record belongs to this function from the call on: on failure it is deleted, and the
    // caller must not touch it after a null result. The group being drawn is left as it is in that
    // case.
    if (!m_box || !record || !old || !hanger) {
        delete record;
        return nullptr;
    }
    if (deselect)
        old->setSelected(false);
    auto* group = new ZeMeasure(settings().showResizer, m_box, nullptr);
    group->measureType = old->measureType;
    group->id = old->id;
    // Hung first, so that every child keeps its place while it moves over.
    group->setParentItem(hanger);
    // childItems returns a list by value, so the loop can move children out of the old group
    // without disturbing its own iteration.
    const QList<QGraphicsItem*> children = old->childItems();
    for (QGraphicsItem* child : children)
        zeAddToGroup(group, child);
    if (QGraphicsScene* scene = old->scene())
        scene->removeItem(old);
    // All children have moved to the new group by now, so deleting the old one takes no drawn item
    // with it. Doing this before the loop would destroy the measurement.
    delete old;
    currentMeasure = nullptr;
    firstItem = nullptr;

    // currentLabel can still refer to the label of an earlier measurement; the parent test accepts
    // it only if it has just moved into this group.
    if (withLabel && currentLabel && currentLabel->parentItem() == group) {
        record->labelTemplate = fromLabel(currentLabel);
        record->liveLabel = currentLabel;
    }
    record->measureId = group->id;
    m_box->measureRecords.append(record);
    group->update();
    return group;
}
