#pragma once

#include "ZeAnnotationSettings.h"
#include "ZeMeasureShapes.h"

#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

// Everything a print job paints, as plain values and finished pictures taken
// in the GUI thread. Nothing here points into a box, a scene, a record or an
// image, so a job may paint it on any thread while the window goes on.

// The localizer picture of one cell: the localizer image as rendered, the
// outline of the printed image's plane in the localizer's pixels, and how
// the picture is mirrored.
struct ZePrintJobLocalizer
{
    QImage picture; // the localizer image's rendering (default window), a deep copy
    int sourceWidth = 0;
    int sourceHeight = 0;
    int rows[4] = {0, 0, 0, 0};
    int columns[4] = {0, 0, 0, 0};
    int rowA = 0, columnA = 0, rowB = 0, columnB = 0;
    int mirrorCode = 0; // 1 mirror left-right, 2 top-bottom
};

// One queued cell.
struct ZePrintJobCell
{
    QImage picture; // the display picture on white, cut to the zone; a deep copy
    QList<tag_Annotation> lines;
    std::optional<double> rotation; // degrees: the last recorded turn of the image
    bool flipH = false;             // the picture and the measures already show the flips
    bool flipV = false;
    int columns = 0; // the image's pixel size (the picture's own size when it has none)
    int rows = 0;
    bool rawData = false;
    bool mpeg2 = false;
    std::optional<QRectF> zone; // in image pixels
    ZeMeasureShapes measures;
    std::optional<ZePrintJobLocalizer> localizer;
};

struct ZePrintJobData
{
    int rows = 1;
    int columns = 1;
    bool printAnnotations = true;
    bool printLocalizer = true;
    bool showLineResizer = false;
    QList<ZePrintJobCell> cells;
};
