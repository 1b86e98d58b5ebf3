#pragma once

#include <QImage>
#include <QList>
#include <QRect>

// Reads a screenshot the way the end-to-end test needs it: where the framed
// test images are (each image of the end-to-end media has a border at its
// largest stored value, which the display turns into a white frame), whether a
// frame holds a picture, and how well the picture matches a reference.
namespace ZeScreenAnalysis {

// Outer rectangles of the white frames on the screen whose sides are at least
// minSide pixels long and whose width to height ratio is aspect (within 8 %),
// top to bottom, then left to right. A frame is a closed outline of near-white
// pixels around an inside that is mostly not white.
QList<QRect> findFramedImages(const QImage& screen, double aspect = 1.0, int minSide = 24);

// Grey levels of the area (clipped to the image), row by row.
QVector<double> greys(const QImage& image, const QRect& area);

// Mean and standard deviation of the grey levels inside the frame, without the
// frame itself.
double meanInside(const QImage& screen, const QRect& frame);
double stdDevInside(const QImage& screen, const QRect& frame);

// The central part of a rectangle: fraction of its width and height, centred.
QRect centralPart(const QRect& rect, double fraction);

struct Match
{
    double screenMean = 0;    // grey mean of the screen over the compared area
    double referenceMean = 0; // the same of the scaled reference
    double correlation = 0;   // Pearson correlation of the two
    bool valid = false;
};

// Scales the reference to the frame's size and compares it with the screen
// over the central fraction of the frame.
Match compare(const QImage& screen, const QRect& frame, const QImage& reference, double fraction = 0.6);

// The images of the navigation media (the generator's block pattern): a
// ground of one grey, a bright block in the top-left corner and, across the
// middle, the image number as a bar code of twelve cells 1/16 of the width
// from 1/8 on, bit 0 leftmost.
//
// Rectangles of the images shown on the screen: areas of at least minSide
// pixels, square within 8 %, mostly of the ground's grey (within tolerance;
// neutral grey only, not a coloured pixel of the same level),
// top to bottom, then left to right.
QList<QRect> findBlockImages(const QImage& screen, int ground, int tolerance = 20, int minSide = 48);

// The number in the bar code of the image shown in the rectangle, or -1
// when the rectangle holds no readable code (no bright corner block).
int readBarCode(const QImage& screen, const QRect& image);

// Widgets of the window as the program's style (Fusion) paints them.
//
// The handle of a vertical scroll bar inside the area: the columns that hold
// both a run of the groove's grey (226 to 234) of at least 40 pixels and a
// run of the lighter handle (244 or more) of at least 20 pixels; the handle's
// rectangle, or a null one.
QRect findScrollBarHandle(const QImage& screen, const QRect& area);

// Buttons in a band of a bar, left to right: runs of columns that hold dark
// pixels (outline, arrow or text, grey below 200), separated by at least
// minGap columns without any; each rectangle bounds the dark pixels of its run.
QList<QRect> findButtonsInBand(const QImage& screen, const QRect& band, int minGap = 3);

// Where the icon stands inside the area, drawn at side x side pixels as a
// button draws it (scaled smoothly when its file has another size): the
// rectangle of the first place, top to bottom, then left to right, where the
// icon's mostly opaque pixels, blended over the ground beside them, have
// their colours on the screen (within a small tolerance, a few pixels aside),
// or a null one.
QRect findIcon(const QImage& screen, const QRect& area, const QImage& icon, int side);

// The indicators of check boxes inside the area, left to right: squares of
// 12 to 16 pixels with a grey outline (the style's 188) around a light inside,
// checked or not.
QList<QRect> findCheckBoxes(const QImage& screen, const QRect& area);

// Framed labels inside the area, top to bottom: rectangles 10 to 24 pixels
// high and at least 40 wide whose four sides are of the frame's grey (143,
// within 8) all along.
QList<QRect> findFramedLabels(const QImage& screen, const QRect& area);

} // namespace ZeScreenAnalysis
