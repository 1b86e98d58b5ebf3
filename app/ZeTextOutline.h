#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;
class QTextOption;

// Overlay texts and orientation letters are drawn over a thin rim of the
// opposite brightness (dark around light letters, light around dark ones),
// so that they read over any grey of the image: in the cell, the exports,
// the videos and on paper.

// The rim's colour for letters of `text`.
QColor zeOutlineColour(const QColor& text);

// Where the rim is drawn around each letter, for a font of `pixelSize`
// pixels: one pixel up, down, left and right, a little more for large
// letters (a picture exported at full size, a printed page).
QVector<QPointF> zeOutlineOffsets(double pixelSize);

// QPainter::drawText in `colour` over its rim, in the painter's font.
void zeDrawOutlinedText(QPainter* painter, const QRectF& rect, int flags, const QString& text,
                        const QColor& colour);
void zeDrawOutlinedText(QPainter* painter, const QRectF& rect, const QString& text, const QTextOption& option,
                        const QColor& colour);
