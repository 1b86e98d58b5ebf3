#pragma once

#include "ZeBufferElement.h"

#include <QPointF>
#include <QString>

// One recorded display change of one image element (window and level, zoom,
// rotation, pan, manual calibration, a flip, a colour lookup table) or the
// mark that the image is selected. The identity is the element's SOP
// instance UID, frame number and directory record type; a grid box keeps at
// most one record per identity and kind and replays them onto the image.
struct tag_CHANGES : tag_BUFFER_ELEMENT
{
    enum Mode {
        WindowLevel = 0,
        Zoom = 1,
        TemporaryZoom = 2, // replay request only, never stored
        Rotate = 3,
        TemporaryRotate = 4, // replay request only, never stored
        Move = 5,
        Calibration = 7,
        ImageSelection = 8,
        HorizontalFlip = 9,
        VerticalFlip = 10,
        ColorLut = 11,
        All = 12, // replay request only, never stored
    };

    double windowCenter = 0.0;
    double windowWidth = 0.0;
    bool defaultWindow = false; // use the image's default window instead of the two values
    double zoomFactor = 1.0;    // scale relative to the image item's bounding rectangle
    double cellWidth = 0.0;     // size of the series' cell when the pan was recorded
    double cellHeight = 0.0;
    QPointF panOffset;          // offset from the centred position, in that cell's units
    double rotation = 0.0;      // absolute angle in degrees
    Mode mode = WindowLevel;
    double pixelSpacingX = 0.0; // manual calibration (mm)
    double pixelSpacingY = 0.0;
    int colorLutIndex = -2;     // -2 default grey, -1 inverted grey, else an entry of the table file
    QString colorLutName;
};

// A new record on the heap with every field of `changes` copied.
tag_CHANGES* cloneChanges(const tag_CHANGES& changes);
