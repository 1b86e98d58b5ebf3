/*
 * Draws the two angle measures click by click and stores them on the button release that follows
 * the last click. Each tool is a step machine: press() moves m_step on and creates the items,
 * move() stretches the line being drawn and rewrites the label, release() turns the lines into a
 * record. The step starts at None, where presses do nothing, so arm() or reset() has to come
 * first. The current measure, its first item, its label and the first press position live in the
 * shared tool context, while the tools hold pointers to their further items.
 */
#include "ZeAngleTools.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeUtilities.h"

#include <QGraphicsSceneMouseEvent>

namespace {

const QString Degree = QStringLiteral("\u00B0");

QRectF arcRect(QPointF vertex)
{
    // A square of 160 centred on the vertex gives the arc a radius of 80 units.
    return QRectF(vertex.x() - 80, vertex.y() - 80, 160, 160);
}

// The angle from `first` to `second` (QLineF::angleTo, counter-clockwise on
// screen) in the body: on pixels whose two spacings differ the screen's
// angle is not the patient's, so both lines are scaled by the spacings
// first. The screen's angle where no spacing is in force.
double physicalAngle(const ZeToolContext* c, const QLineF& first, const QLineF& second)
{
    double sx = 0.0;
    double sy = 0.0;
    if (!c->startRegionSpacing(&sx, &sy) || sx == sy)
        return first.angleTo(second);
    // With spacings 1 and 2, a horizontal line and one rising 45 degrees on screen become (1, 0)
    // and (1, -2), so the result is about 63.4 degrees.
    auto scaled = [sx, sy](const QLineF& l) { return QLineF(0, 0, l.dx() * sx, l.dy() * sy); };
    return scaled(first).angleTo(scaled(second));
}

} // namespace

// ---- Angle ----------------------------------------------------------------------------------

void ZeAngleTool::arm()
{
    m_step = ZeAngleStep::Armed;
}

void ZeAngleTool::reset()
{
    context()->discardCurrentMeasure();
    // Both pointers must be cleared with the measure: press() creates the second arm and the arc
    // only when they are null.
    m_second = nullptr;
    m_arc = nullptr;
    arm();
}

void ZeAngleTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    const QPointF p = event->scenePos();
    // Each accepted click moves on by one step, and a click that fails its region check leaves the
    // step as it was, so the user can simply click again. In SecondLine further presses are
    // ignored until a release has stored the angle.
    switch (m_step) {
    case ZeAngleStep::Armed:
        if (!c->startCheck(p))
            return;
        m_step = ZeAngleStep::FirstLine;
        break;
    case ZeAngleStep::FirstLine:
        if (!c->sameRegion(p))
            return;
        m_step = ZeAngleStep::Between;
        break;
    case ZeAngleStep::Between:
        if (!c->sameRegion(p))
            return;
        m_step = ZeAngleStep::SecondLine;
        break;
    default:
        return;
    }
    ZeMeasureRegion* region = c->sameRegion(p);
    if (!region)
        return;
    if (m_step == ZeAngleStep::FirstLine && !c->firstItem && c->image()) {
        c->openMeasure(ZeMeasure::Angle, p, region);
        ZeGridBoxItem* box = c->box();
        auto* first = new ZeMeasureLine(c->settings().showResizer, box->misureColor(c->image()),
                                        box->selectedMisureColor());
        // Both ends start at the vertex; move() replaces only the second, so p1 stays the vertex
        // throughout.
        first->setLine(QLineF(c->pressRegionPos, c->pressRegionPos));
        c->firstItem = first;
        c->addToMeasure(first);
        c->makeLabel(first->color, first->selectedColor);
        c->hangMeasure(region);
        return;
    }
    auto* first = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    // Only the second click goes on from here. The third has just set SecondLine, which freezes
    // the arm and lets the coming release store it.
    if (m_step != ZeAngleStep::Between || !first || !c->currentMeasure)
        return;
    const QPointF vertex = c->pressRegionPos;
    const bool showResizer = c->settings().showResizer;
    if (!m_second) {
        m_second = new ZeMeasureLine(showResizer, first->color, first->selectedColor, region);
        m_second->setLine(QLineF(vertex, vertex));
        c->addToMeasure(m_second);
    }
    if (!m_arc) {
        m_arc = new ZeMeasureEllipse(showResizer, m_second->color, m_second->selectedColor, region);
        m_arc->setRect(arcRect(vertex));
        const QLineF horizontal(vertex, vertex + QPointF(80, 0));
        // Qt takes arc angles in sixteenths of a degree, so 90 degrees become 1440. The arc starts
        // at the first arm, measured counter-clockwise from the horizontal; its span is 0 while
        // the second arm has no length.
        m_arc->setStartAngle(int(horizontal.angleTo(first->line()) * 16));
        m_arc->setSpanAngle(int(first->line().angleTo(m_second->line()) * 16));
        c->addToMeasure(m_arc);
    }
}

void ZeAngleTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* first = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    if (!event || !first)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    const QPointF pointer = region->mapFromScene(event->scenePos());
    if (m_step == ZeAngleStep::FirstLine) {
        first->setLine(QLineF(first->line().p1(), pointer));
        c->repaint();
        return;
    }
    if (m_step != ZeAngleStep::Between)
        return;
    if (m_second)
        m_second->setLine(QLineF(m_second->line().p1(), pointer));
    if (m_arc && m_second) {
        // The arc and the label's place follow the screen; the value is the body's.
        const double a = first->line().angleTo(m_second->line());
        // The angle runs counter-clockwise from 0 up to 360, so an arm one degree clockwise of the
        // first gives 359, not 1.
        m_arc->setSpanAngle(int(a * 16));
        if (ZeSceneText* label = c->currentLabel) {
            const QPointF vertex = first->line().p1();
            label->setText(c->number(physicalAngle(c, first->line(), m_second->line())) + Degree);
            // On the bisector, 80 units from the vertex.
            QLineF bisector(vertex, QPointF(vertex.x(), vertex.y() + 80));
            // setAngle() keeps the length of 80. With the first arm at 350 degrees and an angle of
            // 40 the sum is 370, the same direction as 10.
            bisector.setAngle(first->line().angle() + a * 0.5);
            label->setPos(bisector.p2());
            if (!label->isVisible())
                label->show();
            c->placeConnector(vertex);
        }
    }
    c->repaint();
}

void ZeAngleTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* first = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    // The releases of the first two clicks end here, as the step is not yet SecondLine.
    if (!event || m_step != ZeAngleStep::SecondLine || !c->image() || !first || !m_second)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    // The step is still SecondLine, so a later release inside the region can store the angle.
    if (!region)
        return;
    m_step = ZeAngleStep::Armed;
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Angle, region->id);
    record->firstLineTemplate = fromLine(first, *first);
    record->secondLineTemplate = fromLine(m_second, *m_second);
    c->finishMeasure(record, region, false, true);
    // The items are forgotten, not deleted; with the old pointers kept, the next angle would get
    // no second arm or arc of its own.
    m_second = nullptr;
    m_arc = nullptr;
}

// ---- Angle between lines --------------------------------------------------------------------

void ZeLineAngleTool::arm()
{
    m_step = ZeAngleStep::Armed;
}

void ZeLineAngleTool::reset()
{
    context()->discardCurrentMeasure();
    m_first = nullptr;
    m_second = nullptr;
    arm();
}

void ZeLineAngleTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    const QPointF p = event->scenePos();
    // The third click starts the second line where it falls, not at the first line's start, so the
    // two lines need not touch.
    if (m_step == ZeAngleStep::Between) {
        ZeMeasureRegion* region = c->sameRegion(p);
        if (!region)
            return;
        m_step = ZeAngleStep::SecondLine;
        if (!m_second && m_first && c->image() && c->currentMeasure) {
            m_second = new ZeMeasureArrowLine(c->settings().showResizer, m_first->color, m_first->selectedColor, region);
            m_second->setArrowEnd(1);
            const QPointF start = region->mapFromScene(p);
            m_second->setLine(QLineF(start, start));
            c->addToMeasure(m_second);
        }
        return;
    }
    if (m_step == ZeAngleStep::SecondLine) {
        // Taken anywhere; the release must lie in the start region.
        m_step = ZeAngleStep::Done;
        return;
    }
    if (m_step == ZeAngleStep::Armed) {
        if (!c->startCheck(p))
            return;
        m_step = ZeAngleStep::FirstLine;
    } else if (m_step == ZeAngleStep::FirstLine) {
        if (!c->sameRegion(p))
            return;
        m_step = ZeAngleStep::Between;
    } else {
        return;
    }
    ZeMeasureRegion* region = c->sameRegion(p);
    // Only the first click builds something here. The second has just fixed the end of the first
    // line by setting Between, where moves change nothing until the third click.
    if (m_step != ZeAngleStep::FirstLine || !region || c->firstItem || !c->image())
        return;
    c->openMeasure(ZeMeasure::AngleBetweenLines, p, region);
    ZeGridBoxItem* box = c->box();
    m_first = new ZeMeasureArrowLine(c->settings().showResizer, box->misureColor(c->image()),
                                     box->selectedMisureColor());
    m_first->setArrowEnd(1);
    m_first->setLine(QLineF(c->pressRegionPos, c->pressRegionPos));
    c->firstItem = m_first;
    c->addToMeasure(m_first);
    c->makeLabel(m_first->color, m_first->selectedColor);
    c->hangMeasure(region);
}

void ZeLineAngleTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !m_first || !c->currentMeasure)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    const QPointF pointer = region->mapFromScene(event->scenePos());
    if (m_step == ZeAngleStep::FirstLine) {
        m_first->setLine(QLineF(m_first->line().p1(), pointer));
        c->repaint();
        return;
    }
    // After the fourth press the step is Done, so the second line stays as the last move before it
    // left it.
    if (m_step != ZeAngleStep::SecondLine || !m_second)
        return;
    m_second->setLine(QLineF(m_second->line().p1(), pointer));
    // The two directions complete each other to 360 degrees, for example 30 and 330; both are 0
    // when the lines point the same way or one has no length.
    const double a1 = physicalAngle(c, m_first->line(), m_second->line());
    const double a2 = physicalAngle(c, m_second->line(), m_first->line());
    if (ZeSceneText* label = c->currentLabel) {
        label->setText(QStringLiteral("%1%2 (%3%4)").arg(c->number(a1), Degree, c->number(a2), Degree));
        label->setPos(integerMidPoint(m_first->line().p1(), m_second->line().p2()));
        if (!label->isVisible())
            label->show();
        if (ZeTextSpline* connector = label->connector()) {
            // The connector runs from half the label's height below its position to the start of
            // the first line.
            connector->setPoints(QPointF(label->pos().x(), label->pos().y() + label->boundingRect().height() / 2),
                                 m_first->line().p1());
            connector->show();
        }
    }
    c->repaint();
}

void ZeLineAngleTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    // Done is set only by the fourth press, so the releases of the first three clicks store
    // nothing.
    if (!event || m_step != ZeAngleStep::Done || !c->image() || !m_first || !m_second)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    m_step = ZeAngleStep::Armed;
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::AngleBetweenLines, region->id);
    // Plain lines: the restore draws their heads again.
    record->firstLineTemplate = fromLine(m_first, *m_first);
    record->secondLineTemplate = fromLine(m_second, *m_second);
    c->finishMeasure(record, region, false, true);
    // A pointer left in m_second would keep the next third click from creating a line.
    m_first = nullptr;
    m_second = nullptr;
}
