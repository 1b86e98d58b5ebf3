#include "ZeTextOutline.h"

#include <QFontInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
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

// On a picture the rim is the text drawn at a few offsets (its glyphs come
// from the glyph cache); on a PDF or a printer, where each drawing would be
// one more copy of the text in the page's text layer, it is the letters'
// outline stroked as a path under the one text.
bool drawsPixels(const QPainter* painter)
{
    const QPaintEngine* engine = painter->paintEngine();
    return !engine || engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::OpenGL2;
}

void strokeRim(QPainter* painter, const QRectF& rect, const QString& text, QTextOption option, const QColor& colour)
{
    // The lines as drawText lays them out in `rect`.
    QTextLayout layout(text, painter->font(), painter->device());
    const Qt::Alignment vertical = option.alignment() & Qt::AlignVertical_Mask;
    option.setAlignment(option.alignment() & Qt::AlignHorizontal_Mask);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0.0, height));
        height += line.height();
    }
    layout.endLayout();
    double top = rect.top();
    if (vertical & Qt::AlignVCenter)
        top += (rect.height() - height) / 2.0;
    else if (vertical & Qt::AlignBottom)
        top += rect.height() - height;
    QPainterPath path;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const QPointF origin(rect.left() + line.naturalTextRect().left(), top + line.y() + line.ascent());
        path.addText(origin, painter->font(), text.mid(line.textStart(), line.textLength()));
    }
    // Three quarters of a picture's rim beyond the letters' edges: a stroked path is smoother.
    const double width = 1.5 * zeOutlineOffsets(fontPixelSize(painter)).first().manhattanLength();
    painter->strokePath(path, QPen(zeOutlineColour(colour), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    // Mid grey (the printed side letters) counts as dark: its rim is white.
    return qGray(text.rgb()) >= 140 ? QColor(Qt::black) : QColor(Qt::white);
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
    if (painter && !drawsPixels(painter)) {
        QTextOption option(Qt::Alignment(flags & Qt::AlignHorizontal_Mask));
        option.setWrapMode(flags & Qt::TextWordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        zeDrawOutlinedText(painter, rect, text, option, colour);
        return;
    }
    outlined(painter, colour, [&] { painter->drawText(rect, flags, text); });
}

void zeDrawOutlinedText(QPainter* painter, const QRectF& rect, const QString& text, const QTextOption& option,
                        const QColor& colour)
{
    if (painter && !drawsPixels(painter)) {
        painter->save();
        strokeRim(painter, rect, text, option, colour);
        painter->setPen(colour);
        painter->drawText(rect, text, option);
        painter->restore();
        return;
    }
    outlined(painter, colour, [&] { painter->drawText(rect, text, option); });
}
