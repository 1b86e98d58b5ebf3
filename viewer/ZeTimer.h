#pragma once

#include "ZeBoxObject.h"

#include <QTimeLine>

// The cine time line of a box; it carries the number of the box it drives.
class ZeTimer : public QTimeLine, public ZeBoxObject
{
    Q_OBJECT

public:
    explicit ZeTimer(int duration = 1000, QObject* parent = nullptr);

    // The time line's update interval for playing one frame every
    // `frameTime` ms: half the frame time, held between 1 and 40 ms, so that
    // no frame is passed over between two updates.
    static int updateIntervalFor(double frameTime);
};
