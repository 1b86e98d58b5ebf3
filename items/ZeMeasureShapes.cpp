/*
 * Turns stored measurement records into shapes in image pixels and paints those shapes into
 * exported pictures. zeMeasureShapes comes first, while the image and its regions exist, and
 * returns plain values; zePaintExportMeasures then needs only these values and a painter. The
 * geometry functions between them give the rectangles, turns and arc angles of ellipses, circles
 * and angles. Text offsets stay relative until drawText, because the size of the drawn text is
 * known only there.
 */
#include "ZeMeasureShapes.h"

#include "ZeDicomImage.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureLabel.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeNoteRegion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <functional>
#include <memory>

namespace {

// The size of the arrowheads and the radius of the angle arcs in exported
// pictures, in image pixels.
constexpr double kExportHead = 20.0;
constexpr double kExportArc = 80.0;

// Cosmetic: the width is counted in device pixels, so lines keep their thickness when the painter
// is scaled.
QPen exportPen(const QColor& color, double width = 1.0)
{
    QPen pen(color, width);
    pen.setCosmetic(true);
    return pen;
}

// A label or a value text at its size within `bounds`, with the label's
// frame and connector when it has one.
void drawText(QPainter* painter, const ZeShapeText& text, const QRectF& bounds, bool connectorRules)
{
    // The same glyphs whatever the screen's scale (Qt drops hinting under
    // high-DPI scaling): an exported label does not depend on the screen.
    QFont font = text.font;
    font.setHintingPreference(QFont::PreferVerticalHinting);
    // Measured for the painter's device, so that the size fits the resolution the text is drawn
    // at, not the screen's.
    const QFontMetricsF metrics(font, painter->device());
    // Only the size is used. The width of `bounds` sets where lines wrap; its position has no
    // effect on the text's place.
    const QSizeF size = metrics.boundingRect(bounds, Qt::AlignLeft | Qt::TextWordWrap, text.text).size();
    // The relative offset becomes a length first: -0.5 of a width of 80 is -40. The flips then
    // mirror it, using the first line's width and the height of all lines.
    const QPointF offset = zeMirroredTextOffset(
        QPointF(text.relativeOffset.x() * size.width(), text.relativeOffset.y() * size.height()),
        metrics.boundingRect(text.text.section(QLatin1Char('\n'), 0, 0)).width(), size.height(),
        text.horizontalFlip, text.verticalFlip);
    const QRectF rect(text.position + offset, size);
    painter->setFont(font);
    painter->setPen(exportPen(text.textColor));
    painter->setBrush(Qt::NoBrush);
    painter->drawText(rect, Qt::AlignLeft | Qt::TextWordWrap, text.text);
    // Values pass false for connectorRules and end here, as do labels whose connector is absent or
    // hidden: the frame and the curve appear together or not at all.
    if (!connectorRules || !text.hasConnector || !text.connectorShown)
        return;
    QPen frame = exportPen(text.textColor);
    frame.setCapStyle(Qt::RoundCap);
    painter->setPen(frame);
    painter->setBrush(Qt::transparent);
    painter->drawRect(rect);
    zeDrawConnector(painter, text.anchor, rect.topLeft(), text.connectorColor);
}

// Fills only what labels and values share; offset, connector and flips keep their defaults until
// the caller sets them.
ZeShapeText textShape(QPointF position, const QString& string, const QFont& font, const QColor& color,
                      const QColor& textColor)
{
    ZeShapeText text;
    text.position = position;
    text.text = string;
    text.font = font;
    text.color = color;
    text.textColor = textColor;
    return text;
}

// Both the label's position and the connector's start go through `map`, so the curve still joins
// them in image pixels. The flips are set later, in zeMeasureShapes.
ZeShapeText labelShape(const ZeLabelTemplate& label, const std::function<QPointF(QPointF)>& map)
{
    ZeShapeText text = textShape(map(label.position), label.text, label.font, label.color, label.textColor);
    text.relativeOffset = label.relativeOffset;
    text.hasConnector = label.hasConnector;
    text.connectorShown = label.connectorShown;
    text.anchor = map(label.connectorStart);
    text.connectorColor = label.connectorColor;
    return text;
}

} // namespace

void zeDrawArrow(QPainter* painter, const QLineF& line, bool atEnd, const QColor& color, double size)
{
    if (!painter)
        return;
    painter->save();
    QPen pen(color, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->drawLine(line);
    const QPolygonF head = zeArrowHead(line, atEnd, size);
    // An empty head is skipped, and the line is then drawn alone.
    if (!head.isEmpty())
        painter->drawPolygon(head, Qt::OddEvenFill);
    painter->restore();
}

void zeDrawConnector(QPainter* painter, QPointF anchor, QPointF end, const QColor& color)
{
    if (!painter)
        return;
    QPointF middle, c1, c2;
    ZeTextSpline::computeControlPoints(anchor, end, &middle, &c1, &c2);
    QPainterPath path(anchor);
    path.cubicTo(c1, c2, end);
    painter->save();
    QPen dash = exportPen(color);
    dash.setStyle(Qt::DashLine);
    painter->setPen(dash);
    // Without this a brush left on the painter would fill the area under the open curve.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->setPen(exportPen(color));
    painter->setBrush(QBrush(color, Qt::SolidPattern));
    painter->drawEllipse(anchor, 2.0, 2.0);
    painter->drawEllipse(end, 2.0, 2.0);
    painter->restore();
}

// Lies level, starting at p1 and centred on its height; zeEllipseTransform turns it onto the axis.
// An axis from (10, 20) of length 100 with width 40 gives the rectangle (10, 0, 100, 40).
QRectF zeEllipseRect(const QLineF& axis, double width)
{
    return QRectF(axis.p1().x(), axis.p1().y() - width / 2, axis.length(), width);
}

QTransform zeEllipseTransform(const QLineF& axis)
{
    const QPointF p1 = axis.p1();
    const QLineF horizontal(p1, QPointF(p1.x() + axis.length(), p1.y()));
    QTransform t;
    // Qt applies the last call to a point first: p1 moves to the origin, the turn follows, then p1
    // moves back, so p1 stays fixed. For an axis pointing straight down the angle is 90, which
    // turns the level rectangle downwards on the y-down image.
    t.translate(p1.x(), p1.y());
    t.rotate(axis.angleTo(horizontal));
    t.translate(-p1.x(), -p1.y());
    return t;
}

QRectF zeCircleRect(const QLineF& radius)
{
    // The fraction is cut off: a radius of 10.3 gives 20.6 and so a side of 20. The centre is
    // rounded to a whole pixel as well.
    const int side = int(2 * radius.length());
    QRect square(0, 0, side, side);
    square.moveCenter(radius.p1().toPoint());
    return QRectF(square);
}

QRectF zeArcRect(QPointF centre, double radius)
{
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

int zeArcStart(const QLineF& first)
{
    // Only the direction to the right counts here, not the length of 80. A first line pointing
    // straight up gives 90 degrees, so 1440.
    const QLineF horizontal(first.p1(), first.p1() + QPointF(80, 0));
    return int(16 * horizontal.angleTo(first));
}

// angleTo runs counter-clockwise from 0 up to 360, so the span is not negative and the order of
// the lines matters. From right to straight up it is 90 degrees, 1440; with the lines swapped it
// is 270 degrees, 4320.
int zeArcSpan(const QLineF& first, const QLineF& second)
{
    return int(16 * first.angleTo(second));
}

ZeMeasureShapes zeMeasureShapes(ZeDicomImage* image, const QList<const ZeMeasureRecord*>& records)
{
    ZeMeasureShapes shapes;
    if (!image)
        return shapes;
    shapes.imageBounds = image->boundingRect();
    const QString sop = image->sopInstanceUid();
    const QString type = image->directoryRecordType();
    const int frame = image->frameNumber();
    // May be null; kinds that hang below it are then taken as being in image coordinates already.
    const QGraphicsItem* noteRegion = image->noteRegion().data();
    for (const ZeMeasureRecord* source : records) {
        if (!source || !zeRecordMatches(*source, sop, frame, type))
            continue;
        // The snapshot reads a value copy of the record, never the box's own.
        const std::unique_ptr<ZeMeasureRecord> record(cloneMeasureRecord(*source));
        const bool belowNote = ZeMeasure::hangsBelowNoteRegion(record->measureType);
        const QGraphicsItem* hanger = belowNote ? noteRegion : image->measureRegion(record->regionId);
        if (!belowNote && !hanger)
            continue; // the region it was measured in is gone
        // Without a note region its items lie in the image's own coordinates.
        const std::function<QPointF(QPointF)> map = [image, hanger](QPointF p) {
            return hanger ? image->mapFromItem(hanger, p) : p;
        };
        auto mapLine = [&map](const ZeLineTemplate& t) {
            return ZeShapeLine{QLineF(map(t.line.p1()), map(t.line.p2())), t.color};
        };

        ZeMeasureShape shape;
        shape.measureType = record->measureType;
        shape.regionId = belowNote ? -1 : record->regionId;
        // Copied without mapping, unlike the points.
        shape.ellipseWidth = record->ellipseWidth;
        if (record->firstLineTemplate)
            shape.firstLine = mapLine(*record->firstLineTemplate);
        if (record->secondLineTemplate)
            shape.secondLine = mapLine(*record->secondLineTemplate);
        if (record->pointTemplate) {
            const QRectF rect = record->pointTemplate->rect;
            // Maps the whole rectangle; if the hanger were turned, the result would be the upright
            // rectangle around it.
            shape.point = ZeShapePoint{hanger ? image->mapRectFromItem(hanger, rect) : rect,
                                       record->pointTemplate->color};
        }
        if (record->polygonTemplate) {
            ZeShapePolygon polygon;
            polygon.color = record->polygonTemplate->color;
            for (const QPointF& p : record->polygonTemplate->points)
                polygon.points << map(p);
            shape.polygon = polygon;
        }
        if (record->labelTemplate)
            shape.label = labelShape(*record->labelTemplate, map);
        if (record->textTemplate) {
            const ZeTextTemplate& t = *record->textTemplate;
            shape.value = textShape(map(t.position), t.text, t.font, t.color, t.textColor);
            shape.value->relativeOffset = t.relativeOffset;
        }
        // Records keep offsets as on the unflipped image, so the flips of this image travel with
        // the text and are applied in drawText.
        for (std::optional<ZeShapeText>* text : {&shape.label, &shape.value}) {
            if (*text) {
                (*text)->horizontalFlip = image->horizontalFlip();
                (*text)->verticalFlip = image->verticalFlip();
            }
        }
        shapes.shapes << shape;
    }
    return shapes;
}

void zePaintExportMeasures(QPainter* painter, const ZeMeasureShapes& shapes, const QRectF& imageBounds)
{
    if (!painter)
        return;
    painter->save();
    for (const ZeMeasureShape& shape : shapes.shapes) {
        const int kind = shape.measureType;
        // Reset for each shape, because drawing a label or a value changes the painter's brush and
        // would otherwise fill the next outline.
        painter->setBrush(Qt::NoBrush);
        if (shape.firstLine) {
            const QLineF line = shape.firstLine->line;
            const QColor color = shape.firstLine->color;
            if (kind == ZeMeasure::Arrow) {
                // A single arrow has its head at the first point, while the lines of
                // AngleBetweenLines have theirs at the second.
                zeDrawArrow(painter, line, false, color, kExportHead);
                continue; // an arrow is only its line and head
            }
            if (kind == ZeMeasure::AngleBetweenLines) {
                zeDrawArrow(painter, line, true, color, kExportHead);
            } else if (kind == ZeMeasure::Ellipse) {
                painter->save();
                painter->setPen(exportPen(color));
                // Combined with the painter's present transform, not put in its place, so the
                // export's scaling stays; the restore keeps the turn from reaching later shapes.
                painter->setTransform(zeEllipseTransform(line), true);
                painter->drawEllipse(zeEllipseRect(line, shape.ellipseWidth));
                painter->restore();
            } else {
                painter->setPen(exportPen(color));
                painter->drawLine(line);
                // A circle shows its radius line too, drawn just before.
                if (kind == ZeMeasure::Circle)
                    painter->drawEllipse(zeCircleRect(line));
            }
        }
        if (shape.secondLine) {
            const QLineF line = shape.secondLine->line;
            const QColor color = shape.secondLine->color;
            if (kind == ZeMeasure::AngleBetweenLines) {
                zeDrawArrow(painter, line, true, color, kExportHead);
            } else {
                painter->setPen(exportPen(color));
                painter->drawLine(line);
                // The arc needs both lines and is centred on the first line's first point, the
                // corner of the angle. AngleBetweenLines gets arrows and no arc.
                if (shape.firstLine) {
                    const QLineF first = shape.firstLine->line;
                    const QPointF c = first.p1();
                    painter->drawArc(zeArcRect(c, kExportArc), zeArcStart(first), zeArcSpan(first, line));
                }
            }
        }
        if (shape.polygon) {
            const ZeShapePolygon& polygon = *shape.polygon;
            painter->setPen(exportPen(polygon.color));
            if (kind == ZeMeasure::Morphometry) {
                painter->setBrush(QBrush(polygon.color, Qt::SolidPattern));
                for (int i = 0; i < polygon.points.size(); ++i) {
                    painter->drawEllipse(polygon.points[i], 8.0, 8.0);
                    // Points are joined in pairs: 0 with 1, 2 with 3. With five points the last is
                    // a dot without a line.
                    if (i % 2 == 1)
                        painter->drawLine(polygon.points[i - 1], polygon.points[i]);
                }
                painter->setBrush(Qt::NoBrush);
            } else {
                painter->drawPolygon(polygon.points, Qt::OddEvenFill);
            }
        }
        // For other kinds a stored point is not drawn.
        if (kind == ZeMeasure::Value && shape.point) {
            painter->save();
            painter->setPen(exportPen(shape.point->color, 3.0));
            painter->setBrush(QBrush(shape.point->color, Qt::SolidPattern));
            painter->drawEllipse(shape.point->rect);
            painter->restore();
        }
        // Texts come after the shape's own lines and so lie on top of them; shapes later in the
        // list may still cover them.
        if (shape.label)
            drawText(painter, *shape.label, imageBounds, true);
        if (shape.value)
            drawText(painter, *shape.value, imageBounds, false);
    }
    painter->restore();
}
