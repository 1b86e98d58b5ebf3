#pragma once

#include "ZeGridLayout.h"
#include "ZeVector3.h"

#include <QPointF>
#include <QString>

// Small stateless helpers shared by several parts of the program. Each may be
// called from any thread.

// Replaces every character that is not allowed in a file name on common
// systems (\ / + = ; [ ] , : * ? " < > |) by "_", and so each unpaired UTF-16
// surrogate; a name that is then "." or ".." becomes "_" or "__". Other
// characters stay.
void sanitizeFileName(QString& text);

// A text that comes from a file (a series description, a patient name, a
// preset name) made fit to be a button's or an action's text: every "&"
// doubled, so that Qt shows it instead of taking it as a mnemonic.
QString buttonText(const QString& text);

// Whether n is one of Qt's global colours from black (2) to transparent (19).
bool isValidGlobalColor(int n);

// The point size of annotation texts in a cell of w x h pixels.
int annotationPointSize(int width, int height);

// Scroll positions of a grid of `columns` columns that shows `visibleRows`
// rows at a time over `items` items; at least 1. A column count below 1 is
// taken as 1.
int scrollPositionCount(int items, int visibleRows, int columns);

// Rows of such a grid: visibleRows when everything fits, else the rows the
// items fill. A column count below 1 is taken as 1.
int rowsNeeded(int items, int visibleRows, int columns);

// Writes the four values into entry `index` of `layouts`.
void setGridLayoutEntry(ZeGridLayout* layouts, int index, int rows, int cols, double cellWidth,
                        double cellHeight);

// Margins of printed and exported images: *top = max(a, b) * lineHeight and
// *bottom = max(c, d) * lineHeight, a result of 0 becoming 1.
void annotationMargins(double a, double b, double c, double d, double* top, double* bottom,
                       double lineHeight);

// Middle of two points; (0, 0) when a coordinate is not a number.
QPointF midPoint(const QPointF& p1, const QPointF& p2);
// Middle of two points on the integer grid (coordinates truncated first).
QPointF integerMidPoint(const QPointF& p1, const QPointF& p2);
// Absolute differences of two points; outputs untouched when a coordinate is
// not a number.
void absoluteDelta(const QPointF& p1, const QPointF& p2, double* dx, double* dy);
// Distance of two view points at `zoom` in the units of the spacings
// (millimetres for pixel spacing); *halfDx and *halfDy get half the pixel
// differences. 0 with the outputs untouched when a coordinate is not a
// number or the zoom is not a positive finite value.
double measureDistance(const QPointF& p1, const QPointF& p2, double spacingX, double spacingY, int* halfDx,
                       int* halfDy, double zoom);
