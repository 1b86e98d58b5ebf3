/*
 * Draws and stores the distance, circle and ellipse measures. Each tool keeps only its click state
 * and a few item pointers; the open measure, its label, the press point and the first item live in
 * the shared ZeToolContext. A press opens the measure and hangs it in a region, moves stretch the
 * items and rewrite the label, and the release that ends the drawing turns the first line into a
 * record. The same label function serves moves and release, so the value stored is worked out like
 * the one shown. Without a calibrated spacing the measure is dropped at the release.
 */
#include "ZeDistanceTools.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"
#include "ZeUtilities.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Used for the circle's perimeter and area and for the ellipse's perimeter; a radius of 10 mm
// gives an area of 314.159 mm2.
constexpr double Pi5 = 3.14159;

// A new segment of a measurement from `point` to itself, in the box's colours.
ZeMeasureLine* newLine(ZeToolContext* context, QPointF point)
{
    // The line starts with both ends on `point`, so it has zero length until the first move.
    ZeGridBoxItem* box = context->box();
    auto* line = new ZeMeasureLine(context->settings().showResizer, box->misureColor(context->image()),
                                   box->selectedMisureColor());
    line->setLine(QLineF(point, point));
    return line;
}

// Ramanujan's perimeter of an ellipse of semi-axes a and b.
double ellipsePerimeter(double a, double b)
{
    // For equal semi-axes it reduces to the circle: a = b = 5 gives (30 - 20) * 3.14159 = 31.4159,
    // which is 2 * r * Pi5.
    return (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b))) * Pi5;
}

// The semi-axes in mm of the ellipse whose semi-axes on screen are the
// display-pixel vectors u and v (at right angles), on pixels of sx by sy mm.
// Where the spacings differ the body's ellipse is another one than the
// screen's (a screen circle is an ellipse of r sx by r sy): its semi-axes are
// the singular values of the spacing applied to (u v).
void physicalSemiAxes(QPointF u, QPointF v, double sx, double sy, double* a, double* b)
{
    // The columns are u and v in mm. With u = (10, 0), v = (0, 10), sx = 0.5 and sy = 1, sum is
    // 125, det is 50 and root is 75, so a = 10 and b = 5. The longer semi-axis comes out in a,
    // whichever vector it came from.
    const double m11 = u.x() * sx, m12 = v.x() * sx;
    const double m21 = u.y() * sy, m22 = v.y() * sy;
    const double sum = m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22;
    const double det = std::fabs(m11 * m22 - m12 * m21);
    // Rounding can push these differences just below zero when the axes are nearly equal or one is
    // nearly nil; the clamp keeps the square roots from giving NaN.
    const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
    *a = std::sqrt(std::max(0.0, (sum + root) / 2));
    *b = std::sqrt(std::max(0.0, (sum - root) / 2));
}

} // namespace

// ---- Distance -------------------------------------------------------------------------------

void ZeDistanceTool::arm()
{
    m_armed = true;
    m_started = false;
}

// Dropping the unfinished measure comes first, then the tool waits for a new first click.
void ZeDistanceTool::reset()
{
    context()->discardCurrentMeasure();
    arm();
}

void ZeDistanceTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    const QPointF p = event->scenePos();
    // A region comes back only when this click must open a measure; on null the click is already
    // dealt with and nothing is built here.
    ZeMeasureRegion* region = c->twoClickPress(p, m_armed, m_started, ZeToolContext::ClickCheck::Measure);
    if (!region)
        return;
    c->openMeasure(ZeMeasure::Distance, p, region);
    ZeMeasureLine* line = newLine(c, c->pressRegionPos);
    // move and release find the line again through firstItem, so it must be set before either can
    // do anything.
    c->firstItem = line;
    c->addToMeasure(line);
    c->makeLabel(line->color, line->selectedColor);
    c->hangMeasure(region);
}

// The label of a line from the press to `end`; false without a usable spacing.
static bool labelDistance(ZeToolContext* c, QPointF end)
{
    // Both checks come before any change, so a false return leaves the label's text, value and
    // place as they were.
    ZeSceneText* label = c->currentLabel;
    double d = 0.0;
    if (!label || !c->calibratedDistance(c->pressRegionPos, end, &d))
        return false;
    label->setDistance(d);
    label->setText(c->number(d) + QStringLiteral(" mm"));
    label->setPos(integerMidPoint(c->pressRegionPos, end));
    label->show();
    c->placeConnector(c->pressRegionPos);
    return true;
}

void ZeDistanceTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* line = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    if (!event || !line)
        return;
    // Outside the start region the line keeps its last end; a measure never spans two regions.
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    const QPointF end = region->mapFromScene(event->scenePos());
    // The first end is kept from the press and only the second follows the pointer.
    line->setLine(QLineF(line->line().p1(), end));
    if (c->image())
        labelDistance(c, end);
    c->repaint();
}

void ZeDistanceTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* line = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    if (!event || !m_armed || !line || !c->image())
        return;
    // The release point is used only for this region test. The value and the record come from the
    // end the line already has, so a release slightly off the last move does not alter the
    // measure.
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    // A line without a value is never stored.
    if (!labelDistance(c, line->line().p2())) {
        c->discardCurrentMeasure();
        return;
    }
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Distance, region->id);
    // The record gets its geometry from the line, so it has to be filled before finishMeasure
    // closes the measure.
    record->firstLineTemplate = fromLine(line, *line);
    c->finishMeasure(record, region, true, true);
}

void ZeDistanceTool::doubleClick(QPointF scenePos)
{
    // With firstItem null the casts in move and release fail, so the line no longer follows the
    // pointer and is not stored.
    if (context()->sameRegion(scenePos))
        context()->firstItem = nullptr;
}

// ---- Circle ---------------------------------------------------------------------------------

void ZeCircleTool::arm()
{
    m_armed = true;
    m_started = false;
}

void ZeCircleTool::reset()
{
    context()->discardCurrentMeasure();
    // The circle belongs to the measure and is not deleted by this tool. The pointer must be
    // cleared whenever the measure is discarded or finished, or move would use a circle that is no
    // longer its own.
    m_circle = nullptr;
    arm();
}

void ZeCircleTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    const QPointF p = event->scenePos();
    ZeMeasureRegion* region = c->twoClickPress(p, m_armed, m_started, ZeToolContext::ClickCheck::Measure);
    if (!region)
        return;
    c->openMeasure(ZeMeasure::Circle, p, region);
    ZeMeasureLine* radius = newLine(c, c->pressRegionPos);
    // The radius line, not the circle, is the first item: it carries the exact geometry that the
    // label and the record are made from.
    c->firstItem = radius;
    c->addToMeasure(radius);
    m_circle = new ZeMeasureEllipse(c->settings().showResizer, radius->color, radius->selectedColor);
    c->addToMeasure(m_circle);
    c->makeLabel(radius->color, radius->selectedColor);
    c->hangMeasure(region);
}

// The label of a circle whose radius runs from the centre to `end`; false
// without a usable spacing.
static bool labelCircle(ZeToolContext* c, QPointF centre, QPointF end)
{
    ZeSceneText* label = c->currentLabel;
    double r = 0.0;
    // The radius is measured from the exact press point; `centre` is rounded to whole units and
    // only places the label and its connector.
    if (!label || !c->calibratedDistance(c->pressRegionPos, end, &r))
        return false;
    label->setRadius(r);
    // The radius is the one drawn; perimeter and area are those of the body's
    // shape, an ellipse where the pixel's spacings differ.
    double perimeter = 2 * r * Pi5;
    double area = r * r * Pi5;
    double sx = 0.0;
    double sy = 0.0;
    // A drawn radius of 10 pixels with spacings of 0.5 and 1 mm gives a = 5 and b = 10, hence an
    // area of about 157.08 mm2. With equal spacings the circle formulas above stand.
    if (c->startRegionSpacing(&sx, &sy) && sx != sy) {
        const double radius = QLineF(c->pressRegionPos, end).length();
        const double a = radius * sx;
        const double b = radius * sy;
        perimeter = ellipsePerimeter(a, b);
        area = a * b * Pi5;
    }
    const QString text = QStringLiteral("R: ") + c->number(r) + QStringLiteral(" mm\nP: ") + c->number(perimeter) +
                         QStringLiteral(" mm\nA: ") + c->number(area) + QStringLiteral(" mm2");
    label->setText(text);
    // Centred on the circle by its first line, on screen: the label keeps
    // its screen size at any zoom and reads left to right on a flipped image.
    const QRectF first = QFontMetricsF(label->labelFont()).boundingRect(text.section(QLatin1Char('\n'), 0, 0));
    label->setPos(centre);
    // The text document keeps a margin around its text, so the offset takes it in as well; without
    // it the first line would sit right of and below the centre.
    const double margin = label->document()->documentMargin();
    label->setScreenOffset(QPointF(-first.width() / 2 - margin, -first.height() / 2 - margin));
    label->update();
    label->show();
    c->placeConnector(centre);
    return true;
}

void ZeCircleTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* radius = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    if (!event || !radius || !m_circle)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    const QPointF end = region->mapFromScene(event->scenePos());
    radius->setLine(QLineF(radius->line().p1(), end));
    // The circle is drawn in whole units: a radius of 10.3 gives a side of 20. The label still
    // uses the unrounded end point.
    const int side = int(2 * radius->line().length());
    const QPoint centre = region->mapFromScene(c->pressScenePos).toPoint();
    QRect square(0, 0, side, side);
    // The square is built at the origin and then centred on the press point, so it grows evenly on
    // all sides.
    square.moveCenter(centre);
    m_circle->setRect(QRectF(square));
    if (c->image())
        labelCircle(c, QPointF(centre), end);
    c->repaint();
}

void ZeCircleTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    auto* radius = dynamic_cast<ZeMeasureLine*>(c->firstItem);
    if (!event || !m_armed || !radius || !c->image())
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    // The centre is rounded as in move, so the label does not jump at the release.
    if (!labelCircle(c, QPointF(region->mapFromScene(c->pressScenePos).toPoint()), radius->line().p2())) {
        c->discardCurrentMeasure();
        m_circle = nullptr;
        return;
    }
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Circle, region->id);
    record->firstLineTemplate = fromLine(radius, *radius);
    c->finishMeasure(record, region, false, true);
    m_circle = nullptr;
}

// ---- Ellipse --------------------------------------------------------------------------------

ZeEllipseTool::~ZeEllipseTool()
{
    // An axis that has left the scene has no other owner and would leak here.
    dropAxis();
}

void ZeEllipseTool::dropAxis()
{
    // Only the axis that left the scene is this tool's; in the scene it is its group's.
    if (m_axisOut)
        delete m_axis;
    m_axis = nullptr;
    m_axisOut = false;
}

void ZeEllipseTool::arm()
{
    // At most one of the three flags is true: m_ellipseArmed waits for the first click, m_started
    // follows the axis, and m_armed widens the ellipse. With all three false, presses are ignored.
    m_ellipseArmed = true;
    m_armed = false;
    m_started = false;
}

void ZeEllipseTool::reset()
{
    context()->discardCurrentMeasure();
    // Comes after the measure is discarded; an axis still in the group is then merely forgotten,
    // while one taken out is deleted.
    dropAxis();
    m_ellipse = nullptr;
    m_valued = false;
    arm();
}

void ZeEllipseTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    const QPointF p = event->scenePos();
    if (m_ellipseArmed) {
        if (!c->startCheck(p))
            return;
        m_started = true;
        m_armed = false;
        m_ellipseArmed = false;
    } else if (m_armed) {
        // The third click ends the widening; its release stores.
        if (!c->sameRegion(p))
            return;
        // Set already at the press, because release stores only when this flag is true and an
        // ellipse exists. It also makes the next press a first click again.
        m_ellipseArmed = true;
        m_armed = false;
        m_started = false;
    } else if (m_started) {
        if (!c->sameRegion(p))
            return;
        m_armed = true;
        m_started = false;
        m_ellipseArmed = false;
    } else {
        return;
    }
    ZeMeasureRegion* region = c->sameRegion(p);
    if (!region || !c->image())
        return;

    if (m_started && !c->firstItem) {
        // An axis left over from an earlier drawing is let go before m_axis is overwritten.
        dropAxis();
        c->openMeasure(ZeMeasure::Ellipse, p, region);
        m_axis = newLine(c, c->pressRegionPos);
        c->firstItem = m_axis;
        c->addToMeasure(m_axis);
        // This placeholder is the label's last line, which move replaces while the axis is drawn.
        c->makeLabel(m_axis->color, m_axis->selectedColor)->addLine(QStringLiteral("P = "));
        c->hangMeasure(region);
        m_ellipse = nullptr;
        m_valued = false;
        return;
    }
    if (m_armed && c->firstItem == m_axis && m_axis && !m_ellipse) {
        const QPointF start = m_axis->line().p1();
        const QPointF end = region->mapFromScene(p);
        m_axis->setLine(QLineF(start, end));
        const double length = m_axis->line().length();
        double major = 0.0;
        // The length in mm is taken once, here: widening changes only the height. If it fails,
        // m_valued stays false and the release discards the ellipse.
        m_valued = c->calibratedDistance(c->pressRegionPos, end, &major);
        m_ellipse = new ZeMeasureEllipse(c->settings().showResizer, m_axis->color, m_axis->selectedColor, region);
        m_ellipse->majorAxis = major;
        // The ellipse starts half as wide as it is long, lying level with the axis through its
        // middle. A start of (100, 100) and a length of 80 give the rectangle (100, 80, 80, 40).
        m_ellipse->setRect(QRectF(QRect(int(start.x()), int(start.y() - length / 4), int(length), int(length / 2))));
        // Laid on the axis.
        const double angle = m_axis->line().angleTo(QLineF(start, QPointF(start.x() + length, start.y())));
        // The two translations make the start of the axis the pivot, so that end stays put. For an
        // axis pointing straight down the angle is 90, which swings the level rectangle down onto
        // it.
        QTransform turn;
        turn.translate(start.x(), start.y());
        turn.rotate(angle);
        turn.translate(-start.x(), -start.y());
        m_ellipse->setTransform(turn);
        m_ellipse->setPen(m_axis->QGraphicsLineItem::pen());
        c->addToMeasure(m_ellipse);
        // The axis leaves the scene; it stays the source of the record's axis.
        c->currentMeasure->removeFromGroup(m_axis);
        m_axis->setParentItem(nullptr);
        if (QGraphicsScene* scene = m_axis->scene())
            scene->removeItem(m_axis);
        m_axisOut = true;
        // The label gives the ellipse now shown, which the user may store
        // without widening it.
        if (m_valued)
            labelEllipse(m_ellipse->rect());
        else if (ZeSceneText* label = c->currentLabel)
            label->setText(label->list().join(QString()));
    }
}

void ZeEllipseTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event)
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    const QPointF pointer = region->mapFromScene(event->scenePos());
    ZeSceneText* label = c->currentLabel;
    if (m_started && m_axis && c->firstItem == m_axis) {
        m_axis->setLine(QLineF(m_axis->line().p1(), pointer));
        double d = 0.0;
        if (c->image() && label && c->calibratedDistance(c->pressRegionPos, pointer, &d)) {
            // No second axis exists yet, so the preview takes a semi-axis of 1 for it; an axis of
            // 20 mm shows a perimeter of about 40.6 mm.
            const double a = d / 2;
            const QStringList lines = label->list();
            label->setLine(lines.size() - 1, QStringLiteral("P = ") + c->number(ellipsePerimeter(a, 1)) +
                                                 QStringLiteral(" mm"));
            label->setText(label->list().join(QString()));
            label->setPos(integerMidPoint(region->mapFromScene(c->pressScenePos), pointer));
            label->show();
            c->placeConnector(c->pressRegionPos);
        }
        c->repaint();
        return;
    }
    if (!m_armed || !m_ellipse)
        return;
    const QRectF r = m_ellipse->rect();
    const QPointF centre = r.center();
    const double last = region->mapFromScene(event->lastScenePos()).x();
    // Only the direction of the horizontal movement counts, not its size: a height of 40 becomes
    // 50 on a move to the right and 30 otherwise, also when x is unchanged.
    const double height = pointer.x() - last > 0 ? r.height() + 10 : r.height() - 10;
    QRectF next(r.x(), 0, r.width(), height);
    // Centring again spreads the step over both sides, so the ellipse stays on its axis.
    next.moveCenter(centre);
    // The label gives the ellipse as it is shown after this step.
    if (c->image() && m_valued)
        labelEllipse(next);
    m_ellipse->setRect(next);
    c->repaint();
}

void ZeEllipseTool::labelEllipse(const QRectF& shown)
{
    ZeToolContext* c = context();
    ZeSceneText* label = c->currentLabel;
    double b = 0.0;
    // The height is measured down the unturned rectangle. That holds for any turn only while both
    // spacings are equal; otherwise a and b are worked out again below.
    if (!label || !m_ellipse ||
        !c->calibratedDistance(shown.topLeft(), QPointF(shown.x(), shown.y() + shown.height()), &b))
        return;
    b /= 2;
    double a = m_ellipse->majorAxis / 2;
    double sx = 0.0;
    double sy = 0.0;
    if (m_axis && c->startRegionSpacing(&sx, &sy) && sx != sy) {
        // The axes of the turned ellipse, in the region's pixels.
        const QLineF axis = m_axis->line();
        const double length = axis.length();
        // An axis of zero length has no direction, so a level one stands in and the division by
        // zero is avoided.
        const QPointF along = length > 0 ? QPointF(axis.dx(), axis.dy()) / length : QPointF(1, 0);
        const QPointF across(-along.y(), along.x());
        physicalSemiAxes(along * (length / 2), across * (std::fabs(shown.height()) / 2), sx, sy, &a, &b);
    }
    const QString perimeter = QStringLiteral("P = ") + c->number(ellipsePerimeter(a, b)) + QStringLiteral(" mm");
    const QString area = QStringLiteral("\nA = ") + c->number(a * 3.14159265 * b) + QStringLiteral(" mm2");
    label->setLine(0, perimeter);
    // The area line is added the first time and replaced afterwards, so the label keeps two lines.
    // It carries its own line break because the lines are joined with nothing between them.
    if (label->list().size() == 1)
        label->addLine(area);
    else
        label->setLine(1, area);
    label->setText(label->list().join(QString()));
}

void ZeEllipseTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    // After the first click there is no ellipse yet, and after the second m_ellipseArmed is false,
    // so only the release of the third click passes.
    if (!event || !m_axis || c->firstItem != m_axis || !m_ellipseArmed || !m_ellipse || !c->image())
        return;
    ZeMeasureRegion* region = c->sameRegion(event->scenePos());
    if (!region)
        return;
    if (!m_valued) {
        reset();
        return;
    }
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Ellipse, region->id);
    record->firstLineTemplate = fromLine(m_axis, *m_axis);
    // The record keeps the axis line and the full height across it, which together fix the
    // ellipse's shape and direction.
    record->ellipseWidth = m_ellipse->rect().height();
    c->finishMeasure(record, region, false, true);
    // Deletes the axis, so it must follow fromLine, which reads it.
    dropAxis();
    m_ellipse = nullptr;
    m_valued = false;
}
