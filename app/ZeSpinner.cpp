/*
 * Draws a wheel of capsules turned by a timer. The timer id doubles as the running state: -1 means
 * stopped, and then paintEvent() draws nothing. Each tick advances the angle and asks for a
 * repaint, which computes the measures anew from the widget's present size.
 */
#include "ZeSpinner.h"

#include <QPainter>
#include <QTimerEvent>

// All measures are cut to whole pixels. Side 100 gives radii 49 and 18, capsules 31 high and 10
// wide, and a corner radius of 5.
ZeSpinnerGeometry spinnerGeometry(int side)
{
    ZeSpinnerGeometry g;
    g.outerRadius = int((side - 1) * 0.5);
    g.innerRadius = int((side - 1) * 0.5 * 0.38);
    g.capsuleHeight = g.outerRadius - g.innerRadius;
    g.capsuleWidth = side > 32 ? int(g.capsuleHeight * 0.33) : int(g.capsuleHeight * 0.35);
    g.cornerRadius = g.capsuleWidth / 2;
    return g;
}

ZeSpinner::ZeSpinner(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ZeSpinner::startAnimation()
{
    m_angle = 0;
    // A second start only resets the angle; another timer would leave the first one's id lost and
    // impossible to stop.
    if (m_timerId == -1)
        m_timerId = startTimer(m_delay);
}

void ZeSpinner::stopAnimation()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
    m_timerId = -1;
    update();
}

void ZeSpinner::setAnimationDelay(int delay)
{
    // A running timer keeps its interval, so it is replaced; a stopped spinner only stores the
    // delay.
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = startTimer(delay);
    }
    m_delay = delay;
}

void ZeSpinner::setColor(QColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ZeSpinner::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId) {
        QWidget::timerEvent(event);
        return;
    }
    // One step equals the spacing of the capsules, so a turn takes 12 ticks, or about 600 ms at a
    // delay of 50.
    m_angle = (m_angle + 30) % 360;
    update();
}

void ZeSpinner::paintEvent(QPaintEvent*)
{
    if (m_timerId == -1)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ZeSpinnerGeometry g = spinnerGeometry(qMin(width(), height()));
    for (int i = 0; i < 12; ++i) {
        QColor colour = m_color;
        // The leading capsule is opaque and the last has an alpha of 1/12.
        colour.setAlphaF(1.0 - i / 12.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.save();
        painter.translate((width() - 1) / 2, (height() - 1) / 2);
        // Each further capsule lies 30 degrees behind the one before, so the fading tail follows
        // the clockwise turn.
        painter.rotate(m_angle - i * 30.0);
        painter.drawRoundedRect(QRectF(int(-g.capsuleWidth * 0.5), -(g.innerRadius + g.capsuleHeight),
                                       g.capsuleWidth, g.capsuleHeight),
                                g.cornerRadius, g.cornerRadius);
        painter.restore();
    }
}
