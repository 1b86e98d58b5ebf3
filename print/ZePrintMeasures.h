#pragma once

#include "ZePrintJobData.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Where and how big one cell's picture is printed, and how image pixels map
// onto it: a point p of the image is printed at
// origin + ((p.x - zoneOrigin.x) * sx * fx, (p.y - zoneOrigin.y) * sy * fy).
struct ZePaperMeasureFrame
{
    QSizeF size;       // the printed picture
    QPointF origin;    // its top-left corner on the page
    double sx = 1.0;   // image pixel -> printed pixel
    double sy = 1.0;
    QPointF zoneOrigin; // the zone's corner, (0, 0) without one
    double fx = 1.0;    // the zone's stretch, 1 without one
    double fy = 1.0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    bool showLineResizer = false;
    QRectF textBounds; // where label sizes are laid out (empty for MPEG-2)
};

// The frame of `cell` printed at `size` with its corner at `origin`.
ZePaperMeasureFrame zePaperMeasureFrame(const ZePrintJobCell& cell, QSizeF size, QPointF origin, double cellWidth,
                                        double cellHeight, bool showLineResizer);

// Draws the shapes on a printed picture: lines of width 3 with end discs,
// arrowheads of 60 printed pixels, labels in a font that follows the cell's
// size and reads normally whatever the flips. The painter's state is left
// as it was.
void zePaintPaperMeasures(QPainter* painter, const ZeMeasureShapes& shapes, const ZePaperMeasureFrame& frame);
