#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>

class ZeGridBoxItem;

// The clock of a box's video bar: 00:00:00.000 until it ticks, then the
// seconds elapsed since its start.
class ZeTimeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ZeTimeLabel(ZeGridBoxItem* owner);

    qint64 elapsedSeconds() const { return m_elapsedSeconds; }
    // The screen font of the owner box's main window, when it sets one.
    void updateFont();

public slots:
    void start();
    void pause();
    void stop();
    void updateText();
    void updateTimer(int ms);

private:
    QTimer m_tickTimer;
    qint64 m_elapsedSeconds = 0;
    QPointer<ZeGridBoxItem> m_owner;
};
