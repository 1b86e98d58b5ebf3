#pragma once

#include "ZeAnnotationSettings.h"
#include "ZeMeasureShapes.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QSize>

class QPainter;
class ZeDicomImage;

// Exported pictures with their measurements and annotation texts painted in
// at the image's own pixel size, whatever the zoom of the cell showing it.

// The pixel size of the annotation font on a canvas: the smaller side / 40,
// at least 1.
int zeExportAnnotationPixelSize(const QSize& canvas);

// What a picture for export is made of: the display picture, the canvas size
// (the image's columns and rows, or 400 x 400 for a placeholder), the turn
// its cell shows (degrees clockwise), whether the image is on the medium,
// the measurement shapes and the annotation lines.
struct ZeExportPicture
{
    QImage display;
    QSize size;
    double rotation = 0.0;
    bool onMedium = true;
    ZeMeasureShapes measures;
    bool withMeasures = false;
    QList<tag_Annotation> annotations;
    bool withAnnotations = false;
    QFont annotationFont;
};

// The display picture, canvas size, turn and medium flag of `image`;
// measures and annotations are left for the caller.
ZeExportPicture zeExportPictureOf(ZeDicomImage* image);

// Draws the picture: the display picture scaled over the whole canvas and
// (for an image on the medium) the measurements asked for, all turned as the
// cell shows them; then the annotations asked for, upright on the turned
// canvas, as the cell lays them out around the turned image.
QImage zeRenderExportPicture(const ZeExportPicture& picture);

// `picture` turned by `degrees` clockwise (a quarter turn moves the pixels
// without resampling); the picture itself when the turn is none.
QImage zeTurnedPicture(const QImage& picture, double degrees);

// The turn of `degrees` brought within [0, 360).
double zeReducedTurn(double degrees);

// Lays the annotation lines out at their eight positions on a canvas of
// width x height with lines `lineHeight` high, in the pixel size of the
// painter's current font. Black texts are drawn white; each text is elided to
// half the width.
void zePaintExportAnnotations(QPainter* painter, const QList<tag_Annotation>& list, double width, double height,
                              double lineHeight);
