#include "ZeTextOutline.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

double fontPixelSize(const QPainter* painter)
{
    const QFont& font = painter->font();
    if (font.pixelSize() > 0)
        return font.pixelSize();
    // A point size on a paint device of its own resolution (a printer).
    const QPaintDevice* device = painter->device();
    const double dpi = device ? device->logicalDpiY() : 96.0;
    return font.pointSizeF() > 0 ? font.pointSizeF() * dpi / 72.0 : QFontInfo(font).pixelSize();
}

template <typename Draw>
void outlined(QPainter* painter, const QColor& colour, Draw draw)
{
    if (!painter)
        return;
    painter->save();
    painter->setPen(zeOutlineColour(colour));
    for (const QPointF& offset : zeOutlineOffsets(fontPixelSize(painter))) {
        painter->translate(offset);
        draw();
        painter->translate(-offset);
    }
    painter->setPen(colour);
    draw();
    painter->restore();
}

} // namespace

QColor zeOutlineColour(const QColor& text)
{
    return qGray(text.rgb()) >= 96 ? QColor(Qt::black) : QColor(Qt::white);
}

QVector<QPointF> zeOutlineOffsets(double pixelSize)
{
    // One pixel up to letters of 24 pixels; a twelfth of the letter above.
    const double d = std::max(1.0, std::round(pixelSize / 12.0));
    if (d <= 1.0)
        return {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)};
    const double e = d * 0.7;
    return {QPointF(-d, 0), QPointF(d, 0), QPointF(0, -d), QPointF(0, d),
            QPointF(-e, -e), QPointF(e, -e), QPointF(-e, e), QPointF(e, e)};
}

void zeDrawOutlinedText(QPainter* painter, const QRectF& rect, int flags, const QString& text,
                        const QColor& colour)
{
    outlined(painter, colour, [&] { painter->drawText(rect, flags, text); });
}

void zeDrawOutlinedText(QPainter* painter, const QRectF& rect, const QString& text, const QTextOption& option,
                        const QColor& colour)
{
    outlined(painter, colour, [&] { painter->drawText(rect, text, option); });
}
