#pragma once

#include <QColor>
#include <QRectF>

// One calibrated area of an image: the area in image pixels (empty for the
// whole image), the size of one pixel in millimetres horizontally and
// vertically (-1 when not calibrated), the region number counted from 1 and
// the colour of its outline.
struct ZeCalibrationRegion
{
    QRectF area;
    double physicalDeltaX = -1.0;
    double physicalDeltaY = -1.0;
    int id = 1;
    QColor color = QColor(Qt::transparent);
};
