/*
 * Shows a running clock in a label, fed either by its own one-second timer or by a position in
 * milliseconds. The two do not share state: a position leaves the elapsed count alone, and the
 * next tick writes over its text.
 */
#include "ZeTimeLabel.h"

#include "ZeBoxHost.h"
#include "ZeGridBoxItem.h"
#include "ZeScreenFont.h"

#include <QTime>

namespace {
const QString millisecondFormat = QStringLiteral("hh:mm:ss.zzz");
constexpr qint64 secondsPerDay = 24 * 60 * 60;
constexpr qint64 msPerDay = secondsPerDay * 1000;
} // namespace

ZeTimeLabel::ZeTimeLabel(ZeGridBoxItem* owner) : QLabel(nullptr), m_owner(owner)
{
    connect(&m_tickTimer, &QTimer::timeout, this, &ZeTimeLabel::updateText);
    setText(QTime(0, 0).toString(millisecondFormat));
}

void ZeTimeLabel::updateFont()
{
    if (!m_owner)
        return;
    const int size = ZeScreenFont::size(dynamic_cast<QWidget*>(m_owner->window()));
    if (size <= 0)
        return;
    QFont font;
    font.setPixelSize(size);
    setFont(font);
}

void ZeTimeLabel::start()
{
    m_tickTimer.start(1000);
}

void ZeTimeLabel::pause()
{
    // The count is kept, so start() goes on from it; stop() sets it to zero.
    m_tickTimer.stop();
}

void ZeTimeLabel::stop()
{
    m_elapsedSeconds = 0;
    m_tickTimer.stop();
    setText(QTime(0, 0).toString(millisecondFormat));
}

void ZeTimeLabel::updateText()
{
    ++m_elapsedSeconds;
    setText(QTime(0, 0).addSecs(int(m_elapsedSeconds % secondsPerDay)).toString(Qt::TextDate));
}

void ZeTimeLabel::updateTimer(int ms)
{
    // The second modulo brings negative values into the day: -1 becomes 86399999, shown as
    // 23:59:59.999.
    const qint64 wrapped = ((qint64(ms) % msPerDay) + msPerDay) % msPerDay;
    setText(QTime(0, 0).addMSecs(int(wrapped)).toString(millisecondFormat));
}
