#pragma once

#include <QColor>
#include <QWidget>

// The measures of a spinner of side `side` (the smaller of its width and
// height): the twelve capsules lie between the inner and the outer radius.
struct ZeSpinnerGeometry
{
    int outerRadius = 0;
    int innerRadius = 0;
    int capsuleHeight = 0;
    int capsuleWidth = 0;
    int cornerRadius = 0;
};
ZeSpinnerGeometry spinnerGeometry(int side);

// A rotating busy wheel of twelve capsules that fade out one after the
// other; a stopped spinner draws nothing.
class ZeSpinner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)

public:
    explicit ZeSpinner(QWidget* parent = nullptr);

    int animationDelay() const { return m_delay; }
    bool isAnimated() const { return m_timerId != -1; }
    QColor color() const { return m_color; }
    int angle() const { return m_angle; }

    QSize sizeHint() const override { return QSize(100, 100); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

public slots:
    void startAnimation();
    void stopAnimation();
    void setAnimationDelay(int delay);
    void setColor(QColor color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::red;
    int m_delay = 50;
    int m_angle = 0;
    int m_timerId = -1;
};
