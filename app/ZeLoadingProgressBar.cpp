/*
 * Counts steps through setStep() or progress(), which both enter the finished state once the value
 * equals the maximum. That state starts a one-shot timer that hides the bar; restart() stops the
 * timer, so a new count is not hidden midway. Since restart() also puts the range back to 0 to
 * 100, setStepCount() has to come after it.
 */
#include "ZeLoadingProgressBar.h"

#include <QCloseEvent>

namespace {

const char* const CountingStyle =
    "QProgressBar {border: 1px solid grey;}QProgressBar::chunk {background: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1,stop: 0 #1919EE, stop: 0.4 #1414EA,stop: 0.5 #0909E5, stop: 1.0 #0404E0);}";
const char* const FinishedStyle =
    "QProgressBar {border: 1px solid grey;}QProgressBar::chunk {background: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1,stop: 0 #00CE00, stop: 0.4 #00CD00,stop: 0.5 #00C800, stop: 1.0 #00C300);}";

} // namespace

ZeLoadingProgressBar::ZeLoadingProgressBar(QWidget* parent) : QProgressBar(parent)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(10000);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    initialState();
}

void ZeLoadingProgressBar::initialState()
{
    setRange(0, 100);
    setTextVisible(false);
    setFixedHeight(6);
    m_finished = false;
    m_hideTimer.stop();
    setStyleSheet(QLatin1String(CountingStyle));
}

void ZeLoadingProgressBar::finishedState()
{
    m_finished = true;
    setStyleSheet(QLatin1String(FinishedStyle));
    emit listEspanded();
    m_hideTimer.start();
}

void ZeLoadingProgressBar::restart()
{
    // reset() leaves the value one below the minimum, so with a minimum of 0 the next progress()
    // gives 0, not 1.
    reset();
    initialState();
}

void ZeLoadingProgressBar::setStepCount(int count)
{
    setMaximum(count);
}

void ZeLoadingProgressBar::setStep(int step)
{
    setValue(step);
    if (value() == maximum())
        finishedState();
}

void ZeLoadingProgressBar::progress()
{
    setValue(value() + 1);
    if (value() == maximum())
        finishedState();
}

void ZeLoadingProgressBar::closeEvent(QCloseEvent* event)
{
    // Refusing the event keeps the bar open while it is still counting.
    if (m_finished)
        event->accept();
    else
        event->ignore();
}
