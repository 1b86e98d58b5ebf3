#include "ZeUtilities.h"

#include <QRegularExpression>

#include <cmath>

void sanitizeFileName(QString& text)
{
    // Character by character rather than by a regular expression: a pattern
    // does not match at all in text that is not valid UTF-16 (an unpaired
    // surrogate), and would let every "/" through.
    static const QString forbidden = QStringLiteral("\\/+=;[],:*?\"<>|");
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i; // a whole code point beyond the BMP stays
            continue;
        }
        // An unpaired surrogate is no character at all: it has no file name.
        if (c.isSurrogate() || forbidden.contains(c))
            text[i] = QLatin1Char('_');
    }
    // A name is one path component: "." and ".." would name the folder
    // itself or its parent.
    if (text == QLatin1String(".") || text == QLatin1String(".."))
        text.fill(QLatin1Char('_'));
}

QString buttonText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

bool isValidGlobalColor(int n)
{
    return n >= 2 && n <= 19;
}

int annotationPointSize(int width, int height)
{
    return qMin(width, height) / 50;
}

int scrollPositionCount(int items, int visibleRows, int columns)
{
    const int c = qMax(1, columns);
    if (qint64(visibleRows) * c >= items)
        return 1;
    const int count = (items % c == 0) ? items / c - visibleRows + 1 : items / c - visibleRows + 2;
    return qMax(1, count);
}

int rowsNeeded(int items, int visibleRows, int columns)
{
    const int c = qMax(1, columns);
    if (qint64(visibleRows) * c >= items)
        return visibleRows;
    return items / c + (items % c != 0 ? 1 : 0);
}

void setGridLayoutEntry(ZeGridLayout* layouts, int index, int rows, int cols, double cellWidth,
                        double cellHeight)
{
    if (!layouts || index < 0)
        return;
    ZeGridLayout& entry = layouts[index];
    entry.rows = rows;
    entry.cols = cols;
    entry.cellWidth = cellWidth;
    entry.cellHeight = cellHeight;
}

// The larger of two values; the second when they cannot be compared.
static double largerOf(double first, double second)
{
    return first > second ? first : second;
}

void annotationMargins(double a, double b, double c, double d, double* top, double* bottom, double lineHeight)
{
    double t = largerOf(a, b) * lineHeight;
    double u = largerOf(c, d) * lineHeight;
    if (t == 0.0)
        t = 1.0;
    if (u == 0.0)
        u = 1.0;
    if (top)
        *top = t;
    if (bottom)
        *bottom = u;
}

static bool anyNaN(const QPointF& p1, const QPointF& p2)
{
    return std::isnan(p1.x()) || std::isnan(p1.y()) || std::isnan(p2.x()) || std::isnan(p2.y());
}

QPointF midPoint(const QPointF& p1, const QPointF& p2)
{
    if (anyNaN(p1, p2))
        return QPointF(0.0, 0.0);
    const double x = qMin(p1.x(), p2.x()) + std::fabs(p2.x() - p1.x()) / 2.0;
    const double y = qMin(p1.y(), p2.y()) + std::fabs(p2.y() - p1.y()) / 2.0;
    return QPointF(x, y);
}

// Truncation towards zero that stays defined for values outside int.
static int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

QPointF integerMidPoint(const QPointF& p1, const QPointF& p2)
{
    const qint64 x1 = truncated(p1.x()), y1 = truncated(p1.y());
    const qint64 x2 = truncated(p2.x()), y2 = truncated(p2.y());
    const qint64 x = qMin(x1, x2) + (qMax(x1, x2) - qMin(x1, x2)) / 2;
    const qint64 y = qMin(y1, y2) + (qMax(y1, y2) - qMin(y1, y2)) / 2;
    return QPointF(double(x), double(y));
}

void absoluteDelta(const QPointF& p1, const QPointF& p2, double* dx, double* dy)
{
    if (anyNaN(p1, p2))
        return;
    if (dx)
        *dx = std::fabs(p2.x() - p1.x());
    if (dy)
        *dy = std::fabs(p2.y() - p1.y());
}

double measureDistance(const QPointF& p1, const QPointF& p2, double spacingX, double spacingY, int* halfDx,
                       int* halfDy, double zoom)
{
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return 0.0;
    const QPointF a(p1.x() / zoom, p1.y() / zoom);
    const QPointF b(p2.x() / zoom, p2.y() / zoom);
    if (anyNaN(a, b))
        return 0.0;
    const double sx = spacingX < 0.0 ? 0.0 : spacingX;
    const double sy = spacingY < 0.0 ? 0.0 : spacingY;
    const double dx = std::fabs(b.x() - a.x());
    const double dy = std::fabs(b.y() - a.y());
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return 0.0;
    if (halfDx)
        *halfDx = truncated(dx / 2.0);
    if (halfDy)
        *halfDy = truncated(dy / 2.0);
    return std::sqrt((dx * sx) * (dx * sx) + (dy * sy) * (dy * sy));
}
