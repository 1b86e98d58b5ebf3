#pragma once

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <optional>

class QPainter;
class ZeDicomImage;
struct ZeMeasureRecord;

// The measurements of one image as plain values, ready to be drawn by a
// thread that may touch no box, scene, record or image: every point already
// mapped from the item the measurement hangs below (its measure region, or
// the note region for arrows, text annotations and values) into the image
// item's coordinates, which are the image's pixels.

struct ZeShapeLine
{
    QLineF line;
    QColor color;
};

struct ZeShapePoint
{
    QRectF rect;
    QColor color;
};

struct ZeShapePolygon
{
    QPolygonF points;
    QColor color;
};

// A measurement's label or the text of a text annotation or value.
struct ZeShapeText
{
    QPointF position; // top-left corner of the text, before relativeOffset
    QString text;
    QFont font;
    QColor color;     // the item's own colour
    QColor textColor; // the colour the text is drawn in
    bool hasConnector = false;
    bool connectorShown = false;
    QPointF anchor; // the measured point the connector leaves from
    QColor connectorColor;
    // The text's offset from `position` in units of its own size where it
    // is drawn (-0.5, -0.5: centred on the position), as on the image unflipped.
    QPointF relativeOffset;
    // The image's flips, which mirror the offset about the position where the
    // text is drawn (zeMirroredTextOffset, with the drawn text's sizes).
    bool horizontalFlip = false;
    bool verticalFlip = false;
};

struct ZeMeasureShape
{
    int measureType = 0; // ZeMeasure's kinds
    int regionId = -1;   // -1 for the kinds below the note region
    std::optional<ZeShapeLine> firstLine;
    std::optional<ZeShapeLine> secondLine;
    std::optional<ZeShapePoint> point;
    std::optional<ZeShapePolygon> polygon;
    std::optional<ZeShapeText> label;
    std::optional<ZeShapeText> value; // a text annotation's text
    double ellipseWidth = 0.0;        // across the ellipse, in image pixels
};

struct ZeMeasureShapes
{
    QRectF imageBounds; // the image item's bounding rectangle, where texts are laid out
    QList<ZeMeasureShape> shapes;

    bool isEmpty() const { return shapes.isEmpty(); }
};

// The shapes of the records that belong to `image` (SOP instance UID, frame
// number and directory record type), in list order. A record whose measure
// region is gone from the image is left out; arrows, text annotations and
// values need only the note region. GUI thread.
ZeMeasureShapes zeMeasureShapes(ZeDicomImage* image, const QList<const ZeMeasureRecord*>& records);

// Geometry shared by every drawing of the stored measures (the restore, the
// preview, print and export). An ellipse lies on its axis line: the
// rectangle is turned onto the line by the transform. A circle around the
// radius line's first point is a whole-pixel square of side int(2 x length).
// Arc angles are in sixteenths of a degree, counter-clockwise.
QRectF zeEllipseRect(const QLineF& axis, double width);
QTransform zeEllipseTransform(const QLineF& axis);
QRectF zeCircleRect(const QLineF& radius);
// The square of an arc of `radius` around `centre`.
QRectF zeArcRect(QPointF centre, double radius);
int zeArcStart(const QLineF& first);
int zeArcSpan(const QLineF& first, const QLineF& second);

// A line from `line.p1()` to `line.p2()` in a cosmetic pen of width 1 with
// its head (zeArrowHead, `size` long) filled in `color`, at p2 (atEnd) or
// at p1. The painter's state is left as it was.
void zeDrawArrow(QPainter* painter, const QLineF& line, bool atEnd, const QColor& color, double size);

// The dashed connector of a label: a cubic curve from `anchor` to `end`
// through the control points of ZeTextSpline, and a dot of 4 pixels at
// each end, all in `color`. The painter's state is left as it was.
void zeDrawConnector(QPainter* painter, QPointF anchor, QPointF end, const QColor& color);

// Draws the shapes the way exported pictures show them, on a painter whose
// units are the image's pixels: pens of width 1, arrowheads of 20 pixels,
// angle arcs of radius 80, values as filled dots. Texts are laid out within
// `imageBounds`. The painter's state is left as it was.
void zePaintExportMeasures(QPainter* painter, const ZeMeasureShapes& shapes, const QRectF& imageBounds);
