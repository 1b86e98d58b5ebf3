#include "ZeCalibrationTool.h"

#include "ZeBoxHost.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRegion.h"
#include "ZeCineButtons.h"
#include "ZeToolContext.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

// The group of the reference line. The line hangs below an image's region,
// so the image's rebuild or the page's may delete it while the window's
// question runs: the tool hears of it and forgets the line.
class ZeReferenceLineGroup : public ZeMeasure
{
public:
    ZeReferenceLineGroup(bool showResizer, ZeGridItem::Owner* owner, ZeCalibrationTool* tool)
        : ZeMeasure(showResizer, owner, nullptr), tool(tool)
    {
    }
    ~ZeReferenceLineGroup() override
    {
        if (tool)
            tool->lineGroupDeleted(this);
    }

    ZeCalibrationTool* tool;
};

ZeCalibrationTool::~ZeCalibrationTool()
{
    if (m_group)
        m_group->tool = nullptr;
}

void ZeCalibrationTool::lineGroupDeleted(ZeReferenceLineGroup* group)
{
    if (group != m_group)
        return;
    ZeToolContext* c = context();
    if (c->currentMeasure == group)
        c->currentMeasure = nullptr;
    if (c->firstItem == m_line)
        c->firstItem = nullptr;
    m_group = nullptr;
    m_line = nullptr;
}

void ZeCalibrationTool::discardLine()
{
    ZeReferenceLineGroup* group = m_group;
    if (!group)
        return;
    if (QGraphicsScene* scene = group->scene())
        scene->removeItem(group);
    delete group; // clears the pointers through lineGroupDeleted
}

void ZeCalibrationTool::arm()
{
    m_armed = true;
    m_started = false;
}

void ZeCalibrationTool::reset()
{
    discardLine();
    arm();
}

void ZeCalibrationTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    if (!event || !box)
        return;
    const QPointF position = event->scenePos();
    // Any measure region takes the line: its calibration is what is set here.
    ZeToolContext* c = context();
    ZeMeasureRegion* region = c->twoClickPress(position, m_armed, m_started, ZeToolContext::ClickCheck::InRegion);
    if (!region)
        return;
    discardLine();
    const bool showResizer = c->settings().showResizer;
    c->pressScenePos = position;
    c->pressRegionPos = region->mapFromScene(position);
    m_group = new ZeReferenceLineGroup(showResizer, box, this);
    m_line = new ZeMeasureLine(showResizer, QColor(Qt::blue), QColor(Qt::red));
    m_line->setLine(QLineF(c->pressRegionPos, c->pressRegionPos));
    m_group->addToGroup(m_line);
    m_group->setParentItem(region);
    c->currentMeasure = m_group;
    c->firstItem = m_line;
}

void ZeCalibrationTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    if (!event || !box || !m_line || !box->measureRegionAt(event->scenePos()))
        return;
    // The line stays in the coordinates of the region it started in.
    const QPointF end = m_group->mapFromScene(event->scenePos());
    m_line->setLine(QLineF(m_line->line().p1(), end));
    m_line->update();
    if (ZeDicomImage* image = context()->image())
        if (ZeGridItem* cell = box->getGridItem(image))
            cell->update();
}

void ZeCalibrationTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    ZeBoxHost* window = context()->window();
    if (!event || !m_armed || !box || !image || !m_line || !box->measureRegionAt(event->scenePos()))
        return;
    const QPointF start = context()->pressRegionPos;
    const QPointF end = m_group->mapFromScene(event->scenePos());
    if (!window) {
        discardLine();
        return;
    }
    // An image of several calibrated areas keeps their spacings: a manual
    // calibration would never apply to it.
    if (image->measurementRegions().size() > 1) {
        discardLine();
        window->showMessage(QStringLiteral("WARNING"),
                            tr("This image has several calibrated areas and cannot be calibrated by hand."));
        return;
    }
    // The elements the new spacing may reach, taken now: the window's
    // question runs an event loop and the page is built again afterwards.
    const tag_BUFFER_ELEMENT current = image->element();
    QList<tag_BUFFER_ELEMENT> series;
    const ZeGridBoxItem::SeriesLists lists = box->seriesList();
    if (box->currentSeries() >= 0 && box->currentSeries() < lists.size() && lists.at(box->currentSeries())) {
        for (const ZeDicomDirNode* node : *lists.at(box->currentSeries())) {
            tag_BUFFER_ELEMENT element;
            element.sSOP = node->referencedSopInstanceUid();
            element.iFrameNumber = node->frameNumber();
            element.sType = node->directoryRecordType();
            series << element;
        }
    }
    const bool accepted = window->getCalibration(image, start, end);
    discardLine();
    if (!accepted)
        return;
    QList<tag_BUFFER_ELEMENT> dropped{current};
    if (window->calibrationAppliedToSeries() && !series.isEmpty())
        dropped = series;
    // Every value of those elements was computed with the old spacing:
    // their records go, and their items with them.
    box->dropMeasures(dropped, false);
    if (box->currentMode() == ZeGridBoxItem::Cine)
        if (QPointer<ZePlayCineToolButton> stop = box->stopButton())
            stop->click();
}
