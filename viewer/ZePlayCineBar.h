#pragma once

#include <QPointer>
#include <QSlider>

class ZeGridBoxItem;

// The position slider of a box's cine bar: one step (its page step) per
// image of the cine series.
class ZePlayCineBar : public QSlider
{
    Q_OBJECT

public:
    ZePlayCineBar(ZeGridBoxItem* owner, QWidget* parent);

    int lastPosition() const { return m_lastPosition; }

signals:
    void playMoved(int step);

public slots:
    void updateStep(int steps);
    void nextStep();
    void previousStep();
    void firstStep();
    void lastStep();
    void moveSlider();
    void goToStep(int n);
    void sliderChanged(int action);
    void scrollEvent(int delta);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The wheel is the box's (its event filter); the slider does nothing with it.
    void wheelEvent(QWheelEvent* event) override;

private:
    void setStepValue(int value);

    QPointer<ZeGridBoxItem> m_owner;
    int m_lastPosition = 0;
};
