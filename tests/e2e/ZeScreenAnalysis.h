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

} // namespace ZeScreenAnalysis
