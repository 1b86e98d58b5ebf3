#include "ZeAnnotationText.h"

#include "ZeTextOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include <cmath>
#include <utility>

ZeAnnotationText::ZeAnnotationText(int position, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), m_position(position)
{
    setDefaultTextColor(Qt::white);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setZValue(ZeOverlayZ);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { m_outlined = QPixmap(); });
}

void ZeAnnotationText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QTextDocument* text = document();
    if (!painter || !text || text->isEmpty()) {
        QGraphicsTextItem::paint(painter, option, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    if (m_outlined.isNull() || m_outlinedFont != font() || m_outlinedColour != defaultTextColor() ||
        m_outlined.devicePixelRatio() != ratio)
        makeOutlined(ratio);
    painter->drawPixmap(boundingRect().topLeft(), m_outlined);
}

void ZeAnnotationText::makeOutlined(qreal ratio)
{
    // The letters are drawn once into a picture; the rim is that picture in
    // the rim's colour laid under it at a few offsets. The cell paints the
    // finished picture until the text, its font or its colour change.
    const QRectF bounds = boundingRect();
    const QSize size(int(std::ceil(bounds.width() * ratio)), int(std::ceil(bounds.height() * ratio)));
    QImage letters(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    letters.setDevicePixelRatio(ratio);
    letters.fill(Qt::transparent);
    {
        QPainter p(&letters);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.translate(-bounds.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, defaultTextColor());
        document()->documentLayout()->draw(&p, context);
    }
    // The letters' coverage in the rim's colour.
    QImage rim = letters;
    {
        QPainter p(&rim);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), bounds.size()), zeOutlineColour(defaultTextColor()));
    }
    QImage outlined(letters.size(), QImage::Format_ARGB32_Premultiplied);
    outlined.setDevicePixelRatio(ratio);
    outlined.fill(Qt::transparent);
    {
        QPainter p(&outlined);
        for (const QPointF& offset : zeOutlineOffsets(QFontInfo(font()).pixelSize()))
            p.drawImage(offset, rim);
        // Twice: the edges of thin strokes would otherwise take the rim's
        // darkness and small letters grow dim.
        p.drawImage(QPointF(0, 0), letters);
        p.drawImage(QPointF(0, 0), letters);
    }
    m_outlined = QPixmap::fromImage(std::move(outlined));
    m_outlinedFont = font();
    m_outlinedColour = defaultTextColor();
}
