#include "ZeLente.h"

#include <QPainter>
#include <QPixmap>

ZeLente::ZeLente(QImage picture, int borderWidth, QGraphicsItem* parent)
    : QGraphicsObject(parent), m_picture(std::move(picture)), m_borderWidth(borderWidth)
{
}

void ZeLente::setPicture(QImage picture)
{
    if (picture.size() != m_picture.size())
        prepareGeometryChange();
    m_picture = std::move(picture);
    update();
}

QRectF ZeLente::boundingRect() const
{
    return QRectF(QPointF(0, 0), QSizeF(m_picture.size()));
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
    const QRect bounds = m_picture.rect();
    const int a = glassRadius(bounds.width());
    const QPoint centre((bounds.left() + bounds.right()) / 2, (bounds.top() + bounds.bottom()) / 2);
    const QRect circle(centre.x() - a, centre.y() - a, 2 * a, 2 * a);

    QPixmap glass(bounds.size());
    glass.fill(Qt::transparent);
    {
        QPainter p(&glass);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(circle);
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
