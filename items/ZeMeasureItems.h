#pragma once

#include "ZeMisure.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QPolygonF>
#include <QString>
#include <QTransform>

// The drawn shapes of the measurements. Each is a stock shape item that
// takes the selection of its group (ZeMeasure); the tools and the restore
// of stored measures give them their geometry through the stock setters.

// Radius, in the painter's units, of a handle dot about 2 device pixels wide
// at any zoom and rotation.
double zeHandleRadius(const QTransform& deviceTransform);
// The scale of a transform whatever its rotation (at least a small floor).
double zeTransformScale(const QTransform& transform);
// Calibrated distance of two points; a negative spacing counts as 0.
double measureDistance(QPointF a, QPointF b, double spacingX, double spacingY, double zoom);
// Midpoint of two points; (0, 0) when a coordinate is not a number.
QPointF midPoint(QPointF a, QPointF b);
// The head of an arrow from `line.p1()` to `line.p2()` with its tip at p2
// (atEnd) or at p1, `size` units long: tip and two corners, empty for a line
// of zero length.
QPolygonF zeArrowHead(const QLineF& line, bool atEnd, double size);

// The probe point of a pixel value: a small filled disc, never selected by itself.
class ZeMeasurePoint : public QGraphicsEllipseItem, public ZeMisureSelectable
{
public:
    ZeMeasurePoint(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// The segment of a distance or an angle; its end dots follow the selection.
class ZeMeasureLine : public ZeMisureSelectable, public QGraphicsLineItem
{
public:
    ZeMeasureLine(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// An arrow: a segment with a filled head at its start (arrowEnd other than
// 1) or at its end (1), of constant size on screen.
class ZeMeasureArrowLine : public ZeMisureSelectable, public QGraphicsLineItem
{
public:
    ZeMeasureArrowLine(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    void setArrowEnd(int end);
    int arrowEnd() const { return m_arrowEnd; }
    // Horizontal zoom of the image the arrow hangs below (1.0 without one).
    double imageScale() const;
    // The head as drawn last.
    QPolygonF head() const { return m_head; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int m_arrowEnd = 0;
    QPolygonF m_head;
};

// An ellipse, a circle or the arc of an angle; drawn by the stock painting.
class ZeMeasureEllipse : public QGraphicsEllipseItem, public ZeMisureSelectable
{
public:
    ZeMeasureEllipse(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    // Calibrated length of the major axis, in mm (the ellipse tool's).
    double majorAxis = 0.0;
};

// The closed outline of an area measurement; its vertex dots follow the selection.
class ZeMeasurePolygon : public QGraphicsPolygonItem, public ZeMisureSelectable
{
public:
    ZeMeasurePolygon(bool showResizer, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    // Calibrated area of the outline (shoelace formula over the scaled points).
    double area(double spacingX, double spacingY, double zoom) const;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// The ten points of a vertebra outline, used in pairs: anterior, central and
// posterior heights, then the posterior heights of the two neighbours.
class ZeMeasureMorphometry : public QGraphicsPolygonItem, public ZeMisureSelectable
{
public:
    ZeMeasureMorphometry(QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    void setVertebra(int vertebra) { m_vertebra = vertebra; }
    int vertebra() const { return m_vertebra; }
    // Heights, ratios and suspected fractures; empty unless the outline holds ten points.
    QString morphometryReport(double spacingX, double spacingY, double zoom) const;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    int m_vertebra = 0;
};
