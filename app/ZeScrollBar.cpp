#include "ZeScrollBar.h"

#include <QWheelEvent>

ZeScrollBar::ZeScrollBar(int barWidth, int viewHeight, int boxNumber, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), m_barWidth(barWidth), m_viewHeight(viewHeight), m_boxNumber(boxNumber)
{
    setObjectName(QStringLiteral("menuScrollArea"));
    setMinimum(0);
    connect(this, &QAbstractSlider::sliderPressed, this, &ZeScrollBar::setLastValue);
    connect(this, &QAbstractSlider::sliderReleased, this, &ZeScrollBar::moveSlider);
    connect(this, &QAbstractSlider::actionTriggered, this, &ZeScrollBar::sliderChanged);
    m_lastValue = value();
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
}

void ZeScrollBar::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("QScrollBar:vertical#menuScrollArea {}") +
                  QStringLiteral("QScrollBar:vertical:disabled#menuScrollArea { background : transparent; }") +
                  QStringLiteral(" QScrollBar::handle:vertical#menuScrollArea {}"));
}

void ZeScrollBar::setSlider(int pages)
{
    if (m_sliderSetUp)
        return;
    if (pages <= 1) {
        setEnabled(false);
        setValue(minimum());
    } else {
        setEnabled(true);
        const int step = qMax(1, m_viewHeight / pages);
        setMinimum(0);
        setMaximum((pages - 1) * step);
        setPageStep(step);
        setSingleStep(step);
        setValue(minimum());
    }
    m_sliderSetUp = true;
}

void ZeScrollBar::setSliderScrollDown(int pages)
{
    if (value() < maximum() && isEnabled()) {
        setSliderPosition(sliderPosition() + pageStep());
        return;
    }
    setEnabled(true);
    setSlider(pages);
    setSliderPosition(minimum());
}

void ZeScrollBar::setSliderScrollUp(int pages)
{
    if (value() > minimum() && isEnabled()) {
        setSliderPosition(sliderPosition() - pageStep());
        return;
    }
    setEnabled(true);
    setSlider(pages);
    setSliderPosition(maximum());
}

void ZeScrollBar::moveSlider()
{
    // To the nearest page: with a step of one pixel (more pages than
    // pixels) every value is a page of its own and nothing rounds up.
    const int step = qMax(1, pageStep());
    const int v = value();
    int page = v / step;
    if (2 * (v % step) >= step)
        ++page;
    page = qMin(page, maximum() / step);
    setValue(page * step);
    if (value() != m_lastValue) {
        // The release reaches here twice (the release handler and
        // sliderReleased); the page counts as reached after the first.
        m_lastValue = value();
        emit sliderJump(page);
    }
}

void ZeScrollBar::setLastValue()
{
    m_lastValue = value();
}

void ZeScrollBar::moveSliderTo(int page)
{
    setSliderPosition(pageStep() * (page - 1));
}

void ZeScrollBar::sliderChanged(int) {}

// Any press counts from the page on display: a click in the groove pages
// the bar at once, and the box may have moved the bar since the last release.
void ZeScrollBar::mousePressEvent(QMouseEvent* event)
{
    m_lastValue = value();
    QScrollBar::mousePressEvent(event);
}

void ZeScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    moveSlider();
    QScrollBar::mouseReleaseEvent(event);
    m_lastValue = value();
}

void ZeScrollBar::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta < 0)
        emit scrollDown();
    else if (delta > 0)
        emit scrollUp();
    event->ignore();
}
