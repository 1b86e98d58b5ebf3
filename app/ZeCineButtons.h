#pragma once

#include <QPointer>
#include <QPushButton>
#include <QToolButton>

// The play and stop buttons of a box's cine bar.
class ZePlayCineToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ZePlayCineToolButton(QWidget* parent = nullptr);

    void updateStyleSheet();
};

// A push button of the cine bar; its style follows the owner window's screen font.
class ZePlayCinePushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ZePlayCinePushButton(QWidget* ownerWindow, QWidget* parent = nullptr);

    void updateStyleSheet();

    QWidget* ownerWindow() const { return m_ownerWindow; }

private:
    QPointer<QWidget> m_ownerWindow;
};

// The cine bar's button that shows the playing speed ("12.5 fps").
class ZeFrameTimeButton : public ZePlayCinePushButton
{
    Q_OBJECT

public:
    explicit ZeFrameTimeButton(QWidget* ownerWindow, QWidget* parent = nullptr);

    void setFrameRate(double framesPerSecond);
    double frameRate() const { return m_framesPerSecond; }

private:
    double m_framesPerSecond = 10.0;
};
