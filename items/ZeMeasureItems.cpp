/*
 * Draws the shapes of a measurement and computes its numbers. Each constructor gives a stock Qt
 * shape a cosmetic pen and keeps a copy in ZeMisure::pen; the geometry arrives later through the
 * stock setters. Handle dots and arrow heads divide a pixel size by a transform scale, so zooming
 * does not blow them up. Distances and areas are divided by the zoom and multiplied by the pixel
 * spacing, and the morphometry report derives its heights, ratios and verdict from such distances.
 */
#include "ZeMeasureItems.h"

#include "ZeDicomImage.h"

#include <QCoreApplication>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace {

// Below this scale a transform counts as degenerate: dots and heads keep a
// finite size instead of growing without bound.
constexpr double kScaleFloor = 1e-3;

QPen itemPen(const QColor& color)
{
    // The cosmetic pen stays one device pixel wide at every zoom; the round cap set below replaces
    // the square one given here.
    QPen pen(QBrush(color, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCapStyle(Qt::RoundCap);
    pen.setCosmetic(true);
    return pen;
}

void drawHandle(QPainter* painter, QPointF at, double r)
{
    painter->drawEllipse(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r));
}

void setDotStyle(QPainter* painter, const QColor& color)
{
    QPen pen(color, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
}

// An index outside 0 to 13 gives an empty string, which leaves the name blank in the report. Index
// 8 gives T12 (8 + 4) and 9 gives L1 (9 - 8).
QString vertebraText(int vertebra)
{
    // T4 = 0 ... T12 = 8, L1 = 9 ... L5 = 13.
    if (vertebra >= 0 && vertebra <= 8)
        return QStringLiteral("T%1").arg(vertebra + 4);
    if (vertebra >= 9 && vertebra <= 13)
        return QStringLiteral("L%1").arg(vertebra - 8);
    return QString();
}

// The tests run from the top and the first match wins, so the bands meet without a gap: 0.82 is
// borderline, 0.8 and 0.78 are mild, 0.74 is moderate and 0.59 is severe.
QString gradeOf(double r)
{
    if (r > 0.8)
        return QObject::tr("borderline");
    if (r > 0.74 && r < 0.81)
        return QObject::tr("mild");
    if (r > 0.59 && r < 0.75)
        return QObject::tr("moderate");
    return QObject::tr("severe");
}

} // namespace

double zeTransformScale(const QTransform& transform)
{
    // The length of the transformed horizontal unit vector. A quarter turn moves all of it from
    // m11 into m12, so m11 alone would read 0 there.
    const double scale = std::hypot(transform.m11(), transform.m12());
    // A NaN or infinite scale also ends at the floor, so callers can divide by the result.
    return std::isfinite(scale) && scale > kScaleFloor ? scale : kScaleFloor;
}

double zeHandleRadius(const QTransform& deviceTransform)
{
    // At scale 4 the radius is 0.5 units, which the painter maps back to 2 device pixels.
    return 2.0 / zeTransformScale(deviceTransform);
}

// The zoom is taken out of the coordinates before the spacing is applied, so it must not be 0.
// Points (0, 0) and (30, 40) at zoom 2 and spacing 0.5 are 7.5 and 10 apart, which gives 12.5.
double measureDistance(QPointF a, QPointF b, double spacingX, double spacingY, double zoom)
{
    const double sx = spacingX < 0 ? 0.0 : spacingX;
    const double sy = spacingY < 0 ? 0.0 : spacingY;
    const double dx = (b.x() - a.x()) / zoom * sx;
    const double dy = (b.y() - a.y()) / zoom * sy;
    return std::sqrt(dx * dx + dy * dy);
}

QPointF midPoint(QPointF a, QPointF b)
{
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y()))
        return QPointF(0, 0);
    return QPointF(std::min(a.x(), b.x()) + std::fabs(a.x() - b.x()) / 2,
                   std::min(a.y(), b.y()) + std::fabs(a.y() - b.y()) / 2);
}

QPolygonF zeArrowHead(const QLineF& line, bool atEnd, double size)
{
    const double length = line.length();
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(size))
        return QPolygonF();
    // Rounding can push dx / length just past 1, where acos gives NaN, hence the clamp.
    const double a = std::acos(std::clamp(line.dx() / length, -1.0, 1.0));
    // acos covers only half a turn, so the sign of dy picks the side. Scene y grows downward, and
    // a line pointing down gets the mirrored angle.
    const double angle = line.dy() >= 0 ? 6.28 - a : a + 6.28;
    const double h = 3.14 / 3;
    // The corners lie size units from the tip, about 30 degrees to either side of the shaft, and
    // the sign puts them on the shaft's side at either end. For a line pointing right with its tip
    // at p2 and size 5 they are near (-4.3, -2.5) and (-4.3, 2.5) from the tip.
    const double sign = atEnd ? -1.0 : 1.0;
    const QPointF tip = atEnd ? line.p2() : line.p1();
    const QPointF c1 = tip + sign * QPointF(std::sin(angle + h) * size, std::cos(angle + h) * size);
    const QPointF c2 =
        tip + sign * QPointF(std::sin(angle + 3.14 - h) * size, std::cos(angle + 3.14 - h) * size);
    return QPolygonF({tip, c1, c2});
}

// ---- Point ------------------------------------------------------------------------------

ZeMeasurePoint::ZeMeasurePoint(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : QGraphicsEllipseItem(parent), ZeMisureSelectable(showResizer, color, selectedColor)
{
    QPen p(QBrush(color, Qt::SolidPattern), 1.0, Qt::SolidLine);
    p.setCapStyle(Qt::RoundCap);
    p.setCosmetic(true);
    QGraphicsEllipseItem::setPen(p);
    setZValue(11);
    // Both bases have a pen, so each use names its base.
    ZeMisure::pen = QGraphicsEllipseItem::pen();
    setBrush(QBrush(color, Qt::SolidPattern));
}

void ZeMeasurePoint::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    setDotStyle(painter, color);
    painter->drawEllipse(rect());
}

// ---- Line -------------------------------------------------------------------------------

ZeMeasureLine::ZeMeasureLine(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : ZeMisureSelectable(showResizer, color, selectedColor), QGraphicsLineItem(parent)
{
    QGraphicsLineItem::setPen(itemPen(color));
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setAcceptHoverEvents(true);
    setZValue(11);
    ZeMisure::pen = QGraphicsLineItem::pen();
}

void ZeMeasureLine::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QStyleOptionGraphicsItem plain(*option);
    plain.state = QStyle::State_None;
    QGraphicsLineItem::paint(painter, &plain, widget);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (!showResizer)
        return;
    // An item inside a QGraphicsItemGroup answers isSelected with the group's state, so the dots
    // follow the whole measurement.
    setDotStyle(painter, QGraphicsItem::isSelected() ? selectedColor : color);
    const double r = zeHandleRadius(painter->combinedTransform());
    drawHandle(painter, line().p1(), r);
    drawHandle(painter, line().p2(), r);
}

// ---- Arrow ------------------------------------------------------------------------------

ZeMeasureArrowLine::ZeMeasureArrowLine(bool showResizer, QColor color, QColor selectedColor,
                                       QGraphicsItem* parent)
    : ZeMisureSelectable(showResizer, color, selectedColor), QGraphicsLineItem(parent)
{
    QGraphicsLineItem::setPen(itemPen(color));
    setZValue(11);
    ZeMisure::pen = QGraphicsLineItem::pen();
}

void ZeMeasureArrowLine::setArrowEnd(int end)
{
    if (end == m_arrowEnd)
        return;
    m_arrowEnd = end;
    // A repaint is enough, because boundingRect pads both ends alike and does not depend on where
    // the head sits.
    update();
}

double ZeMeasureArrowLine::imageScale() const
{
    for (const QGraphicsItem* item = parentItem(); item; item = item->parentItem()) {
        // The nearest image above the arrow decides, and only its own transform counts, not the
        // view's.
        if (dynamic_cast<const ZeDicomImage*>(item))
            return zeTransformScale(item->transform());
    }
    return 1.0;
}

QRectF ZeMeasureArrowLine::boundingRect() const
{
    // The head reaches up to its size beyond the line's ends.
    const double size = 5.0 / imageScale() + 1.0;
    // At scale 0.5 the padding is 5 / 0.5 + 1 = 11 units on each side, one more than the head's
    // reach of 10.
    return QGraphicsLineItem::boundingRect().adjusted(-size, -size, size, size);
}

void ZeMeasureArrowLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    // Rebuilt at each paint to follow the current image scale; head() returns this result and is
    // empty before the first paint.
    m_head = zeArrowHead(line(), m_arrowEnd == 1, 5.0 / imageScale());
    QPen p(QBrush(color, Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setCosmetic(true);
    painter->setPen(p);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->drawLine(line());
    if (!m_head.isEmpty())
        painter->drawPolygon(m_head, Qt::OddEvenFill);
}

// ---- Ellipse ----------------------------------------------------------------------------

ZeMeasureEllipse::ZeMeasureEllipse(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : QGraphicsEllipseItem(parent), ZeMisureSelectable(showResizer, color, selectedColor)
{
    QGraphicsEllipseItem::setPen(itemPen(color));
    setZValue(11);
    ZeMisure::pen = QGraphicsEllipseItem::pen();
}

// ---- Polygon ----------------------------------------------------------------------------

ZeMeasurePolygon::ZeMeasurePolygon(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : QGraphicsPolygonItem(parent), ZeMisureSelectable(showResizer, color, selectedColor)
{
    QGraphicsPolygonItem::setPen(itemPen(color));
    ZeMisure::pen = QGraphicsPolygonItem::pen();
}

// The cross products x * ny - nx * y add up to twice the signed area, and the absolute value makes
// the drawing direction irrelevant. Corners (0, 0), (20, 0), (20, 10), (0, 10) at zoom 2 and
// spacing 0.5 form a 5 by 2.5 rectangle: s1 = 25, s2 = 0, area 12.5. Fewer than three points give
// 0.
double ZeMeasurePolygon::area(double spacingX, double spacingY, double zoom) const
{
    const QPolygonF points = polygon();
    const int n = points.size();
    double s1 = 0.0;
    double s2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const int next = i + 1 < n ? i + 1 : 0;
        const double x = points[i].x() / zoom * spacingX;
        const double y = points[i].y() / zoom * spacingY;
        const double nx = points[next].x() / zoom * spacingX;
        const double ny = points[next].y() / zoom * spacingY;
        s1 += x * ny;
        s2 += nx * y;
    }
    return std::fabs(s1 - s2) * 0.5;
}

QRectF ZeMeasurePolygon::boundingRect() const
{
    return polygon().boundingRect();
}

void ZeMeasurePolygon::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(itemPen(color));
    painter->setBrush(Qt::NoBrush);
    painter->drawPolygon(polygon(), Qt::OddEvenFill);
    if (!showResizer)
        return;
    // This reads the ZeMisureSelectable state, the side that ZeMeasure::itemChange addresses when
    // the group's selection changes.
    setDotStyle(painter, ZeMisureSelectable::isSelected() ? selectedColor : color);
    const double r = zeHandleRadius(painter->combinedTransform());
    for (const QPointF& point : polygon())
        drawHandle(painter, point, r);
}

// ---- Morphometry outline ----------------------------------------------------------------

ZeMeasureMorphometry::ZeMeasureMorphometry(QColor color, QColor selectedColor, QGraphicsItem* parent)
    : QGraphicsPolygonItem(parent), ZeMisureSelectable(true, color, selectedColor)
{
    QGraphicsPolygonItem::setPen(itemPen(color));
    ZeMisure::pen = QGraphicsPolygonItem::pen();
}

QRectF ZeMeasureMorphometry::boundingRect() const
{
    return polygon().boundingRect();
}

void ZeMeasureMorphometry::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor c = ZeMisureSelectable::isSelected() ? selectedColor : color;
    QPen p = itemPen(c);
    painter->setPen(p);
    painter->setBrush(QBrush(c, Qt::SolidPattern));
    const double r = zeHandleRadius(painter->combinedTransform());
    const QPolygonF points = polygon();
    for (int i = 0; i < points.size(); ++i) {
        drawHandle(painter, points[i], r);
        // Each odd point closes a pair with the one before it, so ten points give five separate
        // height lines and no closed outline.
        if (i % 2 == 1)
            painter->drawLine(points[i - 1], points[i]);
    }
}

QString ZeMeasureMorphometry::morphometryReport(double spacingX, double spacingY, double zoom) const
{
    const QPolygonF p = polygon();
    if (p.size() != 10)
        return QString();
    const double ha = measureDistance(p[0], p[1], spacingX, spacingY, zoom);
    const double hm = measureDistance(p[2], p[3], spacingX, spacingY, zoom);
    const double hp = measureDistance(p[4], p[5], spacingX, spacingY, zoom);
    // The reference height is the mean of the two neighbours: 25 and 27 give 26.
    const double hpp =
        (measureDistance(p[6], p[7], spacingX, spacingY, zoom) + measureDistance(p[8], p[9], spacingX, spacingY, zoom)) *
        0.5;
    // A zero height makes these divisions infinite or NaN; such values are still printed, and the
    // usable check below stops them before a verdict.
    const double ra = ha / hp;
    const double rm = hm / hp;
    const double rp = hp / hpp;
    auto num = [](double v) { return QString::number(v, 'f', 4); };

    QString text;
    text += QStringLiteral("%1: %2\n\n\n").arg(QObject::tr("Vertebra name"), vertebraText(m_vertebra));
    text += QStringLiteral("%1: Ha = %2 mm\n").arg(QObject::tr("Anterior height"), num(ha));
    text += QStringLiteral("%1: Hm = %2 mm\n").arg(QObject::tr("Central height"), num(hm));
    text += QStringLiteral("%1: Hp = %2 mm\n\n\n").arg(QObject::tr("Posterior height"), num(hp));
    text += QStringLiteral("%1: Ha/Hp = %2 %\n").arg(QObject::tr("Antero-posterior ratio"), num(ra * 100));
    text += QStringLiteral("%1: Hm/Hp = %2 %\n").arg(QObject::tr("Middle-posterior ratio"), num(rm * 100));
    text += QStringLiteral("%1: Hp/Hpp = %2 %\n\n\n").arg(QObject::tr("Near Vertebrae ratio"), num(rp * 100));

    // A ratio of zero heights or of an uncalibrated outline says nothing
    // about a fracture: no verdict then.
    auto usable = [](double r) { return std::isfinite(r) && r > 0; };
    if (!usable(ra) || !usable(rm) || !usable(rp)) {
        text += QObject::tr("Not assessable: no usable pixel spacing");
        return text;
    }
    // Each ratio under 0.85 counts on its own, so one outline can collect several suspects. With
    // Ha 20, Hm 24, Hp 25 and Hpp 26 the ratios are 0.8, 0.96 and about 0.96: only the wedge line
    // appears, graded mild, with a reduction of 5 mm.
    if (!(ra < 0.85) && !(rm < 0.85) && !(rp < 0.85)) {
        text += QObject::tr("No fracture suspect found");
        return text;
    }
    text += QStringLiteral("%1: ").arg(QObject::tr("Suspect"));
    if (ra < 0.85) {
        text += QStringLiteral("%1 ").arg(QObject::tr("Suspect wedge fracture")) + gradeOf(ra);
        text += QStringLiteral("\n\n%1 %2 mm").arg(QObject::tr("Anterior height reduced of"), num(hp - ha));
    }
    if (rm < 0.85) {
        text += QStringLiteral("%1 ").arg(QObject::tr("Suspect biconcave fracture")) + gradeOf(rm);
        text += QStringLiteral("\n\n%1 %2 mm").arg(QObject::tr("Central height reduced of"), num(hp - hm));
    }
    if (rp < 0.85)
        text += QStringLiteral("%1 ").arg(QObject::tr("Suspect crush fracture (collapse)")) + gradeOf(rp);
    return text;
}
