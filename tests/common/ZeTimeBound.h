#pragma once

// A bound on what a step of a test may take, set against a reference step
// measured in the same run: a slow, loaded or sanitized build slows both
// alike, so only a step that costs orders of magnitude more than the
// reference (a hang, a runaway loop, quadratic work) crosses it. The floor
// keeps a pause of the whole machine from counting as the step's.

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace ZeTimeBound {

// The longest of `runs` runs of `step`, in milliseconds (at least 1).
inline qint64 referenceMs(const std::function<void()>& step, int runs = 3)
{
    qint64 longest = 1;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        longest = std::max(longest, clock.elapsed());
    }
    return longest;
}

// `factor` times the reference, never under `floorMs`.
inline qint64 bound(qint64 referenceMs, qint64 factor, qint64 floorMs)
{
    return std::max(floorMs, referenceMs * factor);
}

} // namespace ZeTimeBound
