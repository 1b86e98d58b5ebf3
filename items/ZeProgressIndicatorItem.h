#pragma once

#include "ZeNavigatorRectObject.h"

#include <QColor>
#include <QTimer>

// The spinner of a cell that waits for its image: twelve spokes whose
// brightest one turns by 30 degrees every 50 ms. It shows only once the wait
// has lasted half a second.
class ZeProgressIndicatorItem : public ZeNavigatorRectObject
{
    Q_OBJECT

public:
    // The spoke geometry for a square of side w.
    struct Spokes
    {
        double outerRadius = 0.0;
        int innerRadius = 0;
        int length = 0;
        int width = 0;
    };
    static Spokes spokes(int w);

    explicit ZeProgressIndicatorItem(QGraphicsItem* parent = nullptr);

    void setColor(const QColor& colour);
    QColor color() const { return m_color; }
    void startAnimation();
    void stopAnimation();

    int angle() const { return m_angle; }
    int delay() const { return m_delay; }
    bool isAnimated() const { return m_timer->isActive(); }
    bool isWaiting() const { return m_startTimer->isActive(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    void timeout();
    void startRealTimer();

private:
    int m_angle = 0;
    int m_delay = 50;
    bool m_displayedWhenStopped = false;
    QTimer* m_timer = nullptr;
    QColor m_color = Qt::white;
    // The half-second wait before the spin, stopped by stopAnimation.
    QTimer* m_startTimer = nullptr;
};
