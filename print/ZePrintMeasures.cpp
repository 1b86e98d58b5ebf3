// The measurements of a printed picture, drawn from the job's shapes at the
// size of the printed picture and cut like the picture when a zone applies.
#include "ZePrintMeasures.h"

#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureLabel.h"
#include "ZeMeasureShapes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// Arrowheads keep this many printed pixels a side; the angle arc's radius
// is this many image pixels.
constexpr double kPaperHead = 60.0;
constexpr double kPaperArc = 80.0;
// Where MPEG-2 videos and RAW DATA records are measured.
constexpr double kVideoWidth = 720.0;
constexpr double kVideoHeight = 576.0;

QPen widePen(const QColor& color)
{
    QPen pen(QBrush(color, Qt::SolidPattern), 3.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    return pen;
}

void drawDisc(QPainter* painter, QPointF at)
{
    painter->drawEllipse(QRectF(at.x() - 8, at.y() - 8, 16, 16));
}

class PaperMapping
{
public:
    explicit PaperMapping(const ZePaperMeasureFrame& frame) : m_frame(frame) {}

    // Image pixels -> printed picture.
    QPointF operator()(QPointF p) const
    {
        return QPointF((p.x() - m_frame.zoneOrigin.x()) * m_frame.sx * m_frame.fx,
                       (p.y() - m_frame.zoneOrigin.y()) * m_frame.sy * m_frame.fy);
    }
    QLineF operator()(const QLineF& line) const { return QLineF((*this)(line.p1()), (*this)(line.p2())); }

    // How long a length of image pixels across `axis` (printed) is printed.
    double across(const QLineF& axis, double length) const
    {
        const double l = axis.length();
        if (!(l > 0))
            return length * m_frame.sx * m_frame.fx;
        // The unit normal of the printed axis, taken back into image pixels.
        const double kx = m_frame.sx * m_frame.fx;
        const double ky = m_frame.sy * m_frame.fy;
        const double nx = -axis.dy() / l / kx;
        const double ny = axis.dx() / l / ky;
        const double n = std::hypot(nx, ny);
        return n > 0 ? length / n : 0.0;
    }

private:
    const ZePaperMeasureFrame& m_frame;
};

// Labels and values are measured and drawn with these flags: on one line,
// from their top-left corner, so that the rectangle measured holds the whole
// text drawn into it.
constexpr int kPaperTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;

// A text drawn so that it reads normally, at its printed place, with the
// size its text takes in the painter's font (rounded up to whole pixels
// where asked, so that a frame around it stays clear of its letters).
QRectF paperTextRect(QPainter* painter, const ZePaperMeasureFrame& frame, QPointF printed,
                     const ZeShapeText& shape, bool rounded)
{
    const QFontMetricsF metrics(painter->font(), painter->device());
    const QString& text = shape.text;
    QSizeF size = metrics.boundingRect(frame.textBounds, kPaperTextFlags, text).size();
    if (rounded)
        size = QSizeF(std::ceil(size.width()), std::ceil(size.height()));
    // Beside its place as on screen, in the paper text's own size, on the
    // side the image's flips put it.
    const QPointF offset = zeMirroredTextOffset(
        QPointF(shape.relativeOffset.x() * size.width(), shape.relativeOffset.y() * size.height()),
        metrics.boundingRect(frame.textBounds, kPaperTextFlags, text.section(QLatin1Char('\n'), 0, 0))
            .width(),
        size.height(), shape.horizontalFlip, shape.verticalFlip);
    return QRectF(printed + (rounded ? QPointF(std::round(offset.x()), std::round(offset.y())) : offset), size);
}

} // namespace

ZePaperMeasureFrame zePaperMeasureFrame(const ZePrintJobCell& cell, QSizeF size, QPointF origin, double cellWidth,
                                        double cellHeight, bool showLineResizer)
{
    ZePaperMeasureFrame frame;
    frame.size = size;
    frame.origin = origin;
    frame.cellWidth = cellWidth;
    frame.cellHeight = cellHeight;
    frame.showLineResizer = showLineResizer;
    const bool video = cell.mpeg2 || cell.rawData;
    const double columns = video ? kVideoWidth : (cell.columns > 0 ? cell.columns : cell.picture.width());
    const double rows = video ? kVideoHeight : (cell.rows > 0 ? cell.rows : cell.picture.height());
    frame.sx = columns > 0 ? size.width() / columns : 0.0;
    frame.sy = rows > 0 ? size.height() / rows : 0.0;
    if (cell.zone && cell.zone->width() > 0 && cell.zone->height() > 0) {
        frame.zoneOrigin = cell.zone->topLeft();
        frame.fx = columns / cell.zone->width();
        frame.fy = rows / cell.zone->height();
    }
    frame.textBounds = cell.mpeg2 ? QRectF() : cell.measures.imageBounds;
    return frame;
}

void zePaintPaperMeasures(QPainter* painter, const ZeMeasureShapes& shapes, const ZePaperMeasureFrame& frame)
{
    if (!painter || shapes.isEmpty() || !(frame.sx > 0) || !(frame.sy > 0))
        return;
    painter->save();
    painter->translate(frame.origin);
    // The picture of a zone is only the cut-out: the geometry beyond it is
    // not printed. A text that reaches into the cut-out is printed whole, so
    // that a label near its edge stays readable.
    const QRectF cutOut(QPointF(0, 0), frame.size);
    const bool zoned = frame.fx != 1.0 || frame.fy != 1.0 || !frame.zoneOrigin.isNull();
    if (zoned)
        painter->setClipRect(cutOut, Qt::IntersectClip);
    auto beginText = [&](const QRectF& rect) {
        if (zoned && !rect.intersects(cutOut))
            return false;
        painter->save();
        if (zoned)
            painter->setClipping(false);
        return true;
    };
    QFont font = painter->font();
    font.setPointSize(std::max(1, int(std::min(frame.cellWidth, frame.cellHeight) / 400)));
    painter->setFont(font);
    const PaperMapping print(frame);

    for (const ZeMeasureShape& shape : shapes.shapes) {
        const int kind = shape.measureType;
        painter->setBrush(Qt::NoBrush);
        // The pen the geometry sets, in which the label is drawn.
        QPen jobPen = widePen(shape.label ? shape.label->textColor : QColor(Qt::green));
        if (shape.firstLine) {
            const QLineF line = print(shape.firstLine->line);
            const QColor color = shape.firstLine->color;
            if (kind == ZeMeasure::Arrow) {
                zeDrawArrow(painter, line, false, color, kPaperHead);
                continue; // an arrow prints only its line and head
            }
            if (kind == ZeMeasure::AngleBetweenLines) {
                zeDrawArrow(painter, line, true, color, kPaperHead);
                jobPen.setColor(color);
            } else {
                const QPen pen = widePen(color);
                if (kind != ZeMeasure::Ellipse) {
                    painter->setPen(pen);
                    painter->drawLine(line);
                    if (frame.showLineResizer) {
                        QPen outline = pen;
                        outline.setColor(Qt::black);
                        painter->setPen(outline);
                        painter->setBrush(QBrush(color, Qt::SolidPattern));
                        drawDisc(painter, line.p1());
                        drawDisc(painter, line.p2());
                        painter->setBrush(Qt::NoBrush);
                    }
                }
                jobPen = pen;
                painter->setPen(jobPen);
                if (kind == ZeMeasure::Ellipse) {
                    // The long axis is the printed line, the short one across it.
                    const double across = print.across(line, shape.ellipseWidth);
                    painter->save();
                    painter->translate(line.p1());
                    painter->rotate(qRadiansToDegrees(std::atan2(line.dy(), line.dx())));
                    painter->drawEllipse(QRectF(0, -across / 2, line.length(), across));
                    painter->restore();
                } else if (kind == ZeMeasure::Circle) {
                    const int d = int(2 * line.length());
                    painter->drawEllipse(QRect(qRound(line.p1().x()) - (d - 1) / 2,
                                               qRound(line.p1().y()) - (d - 1) / 2, d, d));
                }
            }
        }
        if (shape.secondLine) {
            const QLineF line = print(shape.secondLine->line);
            const QColor color = shape.secondLine->color;
            if (kind == ZeMeasure::AngleBetweenLines) {
                zeDrawArrow(painter, line, true, color, kPaperHead);
                jobPen.setColor(color);
            } else {
                jobPen = widePen(color);
                painter->setPen(jobPen);
                painter->drawLine(line);
                if (kind == ZeMeasure::Angle && shape.firstLine) {
                    const QLineF first = print(shape.firstLine->line);
                    const int r = int(frame.sx * kPaperArc);
                    // Counter-clockwise from the first arm: a second arm
                    // clockwise of it gives the larger arc.
                    painter->drawArc(QRectF(first.p1().x() - r, first.p1().y() - r, 2.0 * r, 2.0 * r),
                                     int(first.angle() * 16), int(first.angleTo(line) * 16));
                }
            }
        }
        if (kind == ZeMeasure::Value && shape.point) {
            const QColor color = shape.point->color;
            const QPointF at = print(shape.point->rect.center());
            QPen outline = widePen(color);
            outline.setColor(Qt::black);
            painter->setPen(outline);
            painter->setBrush(QBrush(color, Qt::SolidPattern));
            if (frame.showLineResizer)
                drawDisc(painter, at);
            painter->setBrush(Qt::NoBrush);
            jobPen = widePen(color);
            painter->setPen(jobPen);
        }
        if (shape.polygon) {
            QPolygonF points;
            for (const QPointF& p : shape.polygon->points)
                points << print(p);
            jobPen = widePen(shape.polygon->color);
            painter->setPen(jobPen);
            if (kind == ZeMeasure::Morphometry) {
                painter->setBrush(QBrush(shape.polygon->color, Qt::SolidPattern));
                for (int i = 0; i < points.size(); ++i) {
                    drawDisc(painter, points[i]);
                    if (i % 2 == 1)
                        painter->drawLine(points[i], points[i - 1]);
                }
                painter->setBrush(Qt::NoBrush);
            } else {
                painter->drawPolygon(points, Qt::OddEvenFill);
            }
        }
        if (shape.label) {
            const ZeShapeText& label = *shape.label;
            // The picture and the points already show the flips, so the
            // label's mirrored place is its mapped one, inside the cut-out;
            // its text is never mirrored, its offset is.
            const QRectF rect = paperTextRect(painter, frame, print(label.position), label, true);
            if ((!zoned || rect.intersects(cutOut)) && label.hasConnector && label.connectorShown)
                zeDrawConnector(painter, print(label.anchor), rect.topLeft(), label.connectorColor);
            if (beginText(rect)) {
                // In the colour the measurement's geometry set.
                painter->setPen(jobPen);
                painter->drawText(rect, kPaperTextFlags, label.text);
                QPen framePen(label.textColor);
                framePen.setCapStyle(Qt::RoundCap);
                framePen.setCosmetic(true);
                painter->setPen(framePen);
                painter->setBrush(Qt::transparent);
                painter->drawRect(rect);
                painter->restore();
            }
        }
        if (shape.value) {
            const ZeShapeText& value = *shape.value;
            QPen pen(QBrush(value.textColor, Qt::SolidPattern), std::max(0, value.font.pixelSize()) + 3,
                     Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
            const QRectF rect = paperTextRect(painter, frame, print(value.position), value, false);
            if (beginText(rect)) {
                painter->setPen(pen);
                painter->drawText(rect, kPaperTextFlags, value.text);
                painter->restore();
            }
        }
    }
    painter->restore();
}
