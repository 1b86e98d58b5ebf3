/*
 * Draws a framed red text on black when an image has more than 8 bits stored and the OpenGL
 * viewport has fewer than 10 bits in some colour channel. paint asks warns about the widget at
 * hand on every call, so the same item can show in one view and stay blank in another.
 */
#include "ZeOpenglAnnotation.h"

#include "ZeAnnotationText.h"

#include <QFontMetrics>
#include <QGLFormat>
#include <QGLWidget>
#include <QPainter>

ZeOpenglAnnotation::ZeOpenglAnnotation(const QString& text, const QFont& font, int bitsStored,
                                       QGraphicsItem* parent)
    : QGraphicsItem(parent), m_bitsStored(bitsStored), m_text(text), m_font(font)
{
    setZValue(ZeOverlayZ);
}

bool ZeOpenglAnnotation::hasTenBitBuffers(const QGLFormat& format)
{
    return format.redBufferSize() >= 10 && format.greenBufferSize() >= 10 && format.blueBufferSize() >= 10;
}

bool ZeOpenglAnnotation::warns(int bitsStored, const QGLFormat& format)
{
    return bitsStored > 8 && !hasTenBitBuffers(format);
}

bool ZeOpenglAnnotation::warns(int bitsStored, const QWidget* widget)
{
    // A null widget or one that is not a QGLWidget gives null here, hence no warning.
    const auto* gl = qobject_cast<const QGLWidget*>(widget);
    return gl && warns(bitsStored, gl->format());
}

QRectF ZeOpenglAnnotation::boundingRect() const
{
    const QRect r = QFontMetrics(m_font).boundingRect(m_text);
    // Moves the text box to the origin at unchanged size: QRect's right is left + width - 1, hence
    // the + 1.
    return QRectF(0, 0, r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

void ZeOpenglAnnotation::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    if (!warns(m_bitsStored, widget))
        return;
    const QRectF bounds = boundingRect();
    painter->setBrush(QBrush(Qt::black));
    painter->setPen(QPen(QBrush(Qt::red), 2));
    painter->drawRect(bounds);
    painter->drawText(bounds, Qt::AlignHCenter | Qt::AlignVCenter, m_text);
}
