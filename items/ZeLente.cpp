/*
 * Shows a round cut of a picture as a scene item. Bounds, circle and ring position all follow from
 * the picture's logical size, so a new picture may change the geometry too. Painting first cuts
 * the circle in a transparent pixmap, then draws that and the ring with the scene's painter.
 */
#include "ZeLente.h"

#include <QPainter>
#include <QPixmap>

ZeLente::ZeLente(QImage picture, int borderWidth, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_picture(std::move(picture)), m_borderWidth(borderWidth)
{
}

void ZeLente::setPicture(QImage picture)
{
    // Must run before the assignment, while boundingRect() still gives the old area. The ratio
    // matters as much as the size: 400 pixels make a side of 200 at ratio 2.
    if (picture.size() != m_picture.size() || picture.devicePixelRatioF() != m_picture.devicePixelRatioF())
        prepareGeometryChange();
    m_picture = std::move(picture);
    update();
}

QSizeF ZeLente::logicalSize() const
{
    // Whole pixels of the view: the glass's side, as the tool sized it.
    const qreal ratio = m_picture.devicePixelRatioF();
    return QSizeF(qRound(m_picture.width() / ratio), qRound(m_picture.height() / ratio));
}

QRectF ZeLente::boundingRect() const
{
    return QRectF(QPointF(0, 0), logicalSize());
}

int ZeLente::glassRadius(int width)
{
    return (width - width / 3) / 2;
}

int ZeLente::ringWidth(int borderWidth)
{
    if (borderWidth == 0)
        return 0;
    if (borderWidth >= 1 && borderWidth <= 50)
        return borderWidth;
    return 3;
}

void ZeLente::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_picture.isNull())
        return;
    const QRect bounds(QPoint(0, 0), logicalSize().toSize());
    const int a = glassRadius(bounds.width());
    // QRect::right() is left + width - 1, so a width of 300 gives centre 149, radius 100 and a
    // circle starting at 49.
    const QPoint centre((bounds.left() + bounds.right()) / 2, (bounds.top() + bounds.bottom()) / 2);
    const QRect circle(centre.x() - a, centre.y() - a, 2 * a, 2 * a);

    // Cut in the picture's own pixels.
    QPixmap glass(m_picture.size());
    glass.setDevicePixelRatio(m_picture.devicePixelRatioF());
    glass.fill(Qt::transparent);
    {
        QPainter p(&glass);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(circle);
        // SourceIn keeps the picture only where the ellipse left alpha, so the black is just a
        // mask with a smooth rim.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.drawImage(bounds, m_picture);
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawImage(boundingRect(), glass.toImage());
    const int ring = ringWidth(m_borderWidth);
    QPen pen(ring > 0 ? QBrush(Qt::white) : QBrush(Qt::transparent), ring, Qt::SolidLine, Qt::SquareCap,
             Qt::BevelJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::transparent);
    // A transparent pen of width 0 would still be a cosmetic line: draw none.
    if (ring > 0)
        painter->drawEllipse(circle);
    painter->restore();
}
