#pragma once

#include <QFrame>

class QLabel;

// The frameless start-up window: the logo and one line naming the current
// step. It closes only when at least 2000 ms have passed since it was made
// and closeSplashScreen() has been emitted, whichever comes later; every other
// close is refused until then. It deletes itself when it closes, so hold it
// through a QPointer.
class ZeSplashScreen : public QFrame
{
    Q_OBJECT

public:
    // width and height: the area the splash is designed for (the primary
    // screen's available size). The constructor shows the splash.
    ZeSplashScreen(int width, int height, QWidget* parent = nullptr,
                   Qt::WindowFlags flags = Qt::WindowFlags());

    // The step label's point size for a logo of the given scaled width.
    static int stepPointSize(int logoWidth);

signals:
    // The splash may close as soon as the minimum time allows.
    void closeSplashScreen();
    // The splash has accepted its close.
    void closed();

public slots:
    // Shows `text` as the current step and paints it at once (processes
    // pending events, so queued work may run inside this call).
    void updateStep(const QString& text);
    void aboutToClose();
    void closeMySelf();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* stepLabel = nullptr;
    QLabel* logoLabel = nullptr;
    bool closeRequested = false;
    bool minimumTimeElapsed = false;
    bool refuseClose = true;
};
