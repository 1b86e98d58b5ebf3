/*
 * Keeps a slider in step with the images of a cine series, where image k sits at k times the page
 * step. The owner's scroll signals and the step slots move the thumb silently through
 * setStepValue; user actions emit playMoved, which makes the owner jump. updateStep has to set the
 * step width before positions mean anything.
 */
#include "ZePlayCineBar.h"

#include "ZeGridBoxItem.h"

#include <QMouseEvent>
#include <QWheelEvent>

ZePlayCineBar::ZePlayCineBar(ZeGridBoxItem* owner, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_owner(owner)
{
    setTickPosition(QSlider::TicksBothSides);
    setRange(0, 100);
    // The parent sees this slider's events before the slider does.
    if (parent)
        installEventFilter(parent);
    if (owner) {
        connect(owner, &ZeGridBoxItem::scrollUpEvent, this, &ZePlayCineBar::previousStep);
        connect(owner, &ZeGridBoxItem::scrollDownEvent, this, &ZePlayCineBar::nextStep);
        connect(this, &ZePlayCineBar::playMoved, owner, &ZeGridBoxItem::jumpToImageOnCine);
    }
    connect(this, &QSlider::sliderReleased, this, &ZePlayCineBar::moveSlider);
    connect(this, &QSlider::actionTriggered, this, &ZePlayCineBar::sliderChanged);
}

void ZePlayCineBar::setStepValue(int value)
{
    setValue(value);
    // Read back rather than taken from the argument, because the slider clamps to its range.
    m_lastPosition = this->value();
}

void ZePlayCineBar::updateStep(int steps)
{
    const int m = maximum();
    int step = 1;
    // Spreads the images over the present range: 5 images over 100 give a step of 25. With more
    // images than positions, the step stays 1 and the maximum grows, to 199 for 200 images.
    if (steps > 1 && m >= steps - 1)
        step = m / (steps - 1);
    setMaximum(qMax(0, (steps - 1) * step));
    setPageStep(step);
    setTickInterval(step);
    setStepValue(minimum());
    update();
}

void ZePlayCineBar::nextStep()
{
    setStepValue(value() + pageStep());
}

void ZePlayCineBar::previousStep()
{
    setStepValue(value() - pageStep());
}

void ZePlayCineBar::firstStep()
{
    setStepValue(minimum());
}

void ZePlayCineBar::lastStep()
{
    setStepValue(maximum());
}

void ZePlayCineBar::goToStep(int n)
{
    // Widened so that a large n cannot overflow; a step outside the range is ignored, not clamped.
    const qint64 target = qint64(n) * pageStep();
    if (n < 0 || target > maximum())
        return;
    setStepValue(int(target));
}

void ZePlayCineBar::scrollEvent(int delta)
{
    if (delta < 0)
        nextStep();
    else if (delta > 0)
        previousStep();
}

void ZePlayCineBar::sliderChanged(int action)
{
    // Qt sends actionTriggered before value() changes, hence the step of one: at 50 with a page
    // step of 25, a page forward emits 3. Drags fall to the default and are settled in moveSlider.
    const int p = qMax(1, pageStep());
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        emit playMoved(value() / p + 1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        emit playMoved(value() / p - 1);
        break;
    default:
        break;
    }
}

void ZePlayCineBar::moveSlider()
{
    const int p = qMax(1, pageStep());
    const int v = value();
    int k = v / p;
    // Snaps to the nearest image: at 40 with a step of 25 the remainder 15 is over 12.5, so the
    // thumb goes to 50.
    if (v % p >= p * 0.5)
        ++k;
    // Back on the recorded step, the thumb is only straightened and the owner is not told.
    if (k * p == m_lastPosition) {
        setValue(k * p);
        return;
    }
    setStepValue(k * p);
    emit playMoved(k);
}

void ZePlayCineBar::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class may emit sliderReleased and run moveSlider again; the step is recorded by
    // then, so playMoved is not sent twice.
    moveSlider();
    QSlider::mouseReleaseEvent(event);
}

void ZePlayCineBar::wheelEvent(QWheelEvent* event)
{
    event->accept();
}
