/*
 * Sets up a cine time line and derives its update interval from a frame time.
 */
#include "ZeTimer.h"

#include <cmath>

ZeTimer::ZeTimer(int duration, QObject* parent) : QTimeLine(duration, parent) {}

int ZeTimer::updateIntervalFor(double frameTime)
{
    if (!std::isfinite(frameTime) || frameTime <= 0.0)
        return 40;
    // 33.3 ms gives 16; 100 ms gives 40.
    return int(qBound(1.0, std::floor(frameTime / 2.0), 40.0));
}
