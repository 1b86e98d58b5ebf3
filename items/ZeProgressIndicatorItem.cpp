/*
 * Paints a turning ring of twelve fading spokes, driven by two timers. startAnimation arms a
 * single-shot timer of 500 ms; when it fires, the repeating timer starts, and each tick advances
 * the angle and repaints. paint draws nothing while the repeating timer is idle, so a wait that
 * stopAnimation ends sooner shows no spinner.
 */
#include "ZeProgressIndicatorItem.h"

#include <QPainter>

#include <algorithm>

// For w = 33 the outer radius is 16, the inner int(6.08) = 6, the length 16 - 6 = 10 and the width
// int(2.3) = 2.
ZeProgressIndicatorItem::Spokes ZeProgressIndicatorItem::spokes(int w)
{
    Spokes s;
    s.outerRadius = (w - 1) * 0.5;
    s.innerRadius = int(s.outerRadius * 0.38);
    s.length = int(s.outerRadius) - s.innerRadius;
    s.width = w > 32 ? int(s.length * 0.23) : int(s.length * 0.35);
    return s;
}

ZeProgressIndicatorItem::ZeProgressIndicatorItem(QGraphicsItem* parent) : ZeNavigatorRectObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(m_delay);
    connect(m_timer, &QTimer::timeout, this, &ZeProgressIndicatorItem::timeout);
    m_startTimer = new QTimer(this);
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(500);
    connect(m_startTimer, &QTimer::timeout, this, &ZeProgressIndicatorItem::startRealTimer);
}

void ZeProgressIndicatorItem::setColor(const QColor& colour)
{
    m_color = colour;
    update();
}

void ZeProgressIndicatorItem::startAnimation()
{
    m_angle = 0;
    m_startTimer->start();
}

void ZeProgressIndicatorItem::startRealTimer()
{
    m_timer->start();
}

void ZeProgressIndicatorItem::stopAnimation()
{
    m_startTimer->stop();
    m_timer->stop();
    update();
}

void ZeProgressIndicatorItem::timeout()
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void ZeProgressIndicatorItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (!m_displayedWhenStopped && !m_timer->isActive())
        return;
    const QRectF bounds = boundingRect();
    const int w = int(std::min(bounds.width(), bounds.height()));
    // A side of 1 or less leaves no radius to draw in.
    if (w <= 1)
        return;
    const Spokes s = spokes(w);
    for (int i = 0; i < 12; ++i) {
        QColor colour = m_color;
        // Opacity falls from 1 for spoke 0 to 1/12 for spoke 11, each lying 30 degrees behind the
        // one before, which makes the tail.
        colour.setAlphaF(1.0 - (i / 12.0));
        painter->setPen(Qt::NoPen);
        painter->setBrush(colour);
        painter->save();
        painter->translate(bounds.center());
        painter->rotate(m_angle - i * 30.0);
        painter->drawRoundedRect(QRectF(int(-s.width * 0.5), -(s.innerRadius + s.length), s.width, s.length),
                                 50, 50, Qt::RelativeSize);
        painter->restore();
    }
}
