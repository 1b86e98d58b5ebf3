#pragma once

// Whether a size drawn or measured is its reference's to within a few pixels
// each way, and the two sizes for the message of a check that fails.

#include <QSize>
#include <QString>

#include <cstdlib>

// `size` is `expected` to within `across` pixels in width and `down` in height.
inline bool zeSizeNear(const QSize& size, const QSize& expected, double across, double down)
{
    return std::abs(size.width() - expected.width()) <= across &&
           std::abs(size.height() - expected.height()) <= down;
}

// "<width> x <height> against <width> x <height>".
inline QString zeSizeAgainst(const QSize& size, const QSize& expected)
{
    return QStringLiteral("%1 x %2 against %3 x %4")
        .arg(size.width())
        .arg(size.height())
        .arg(expected.width())
        .arg(expected.height());
}
