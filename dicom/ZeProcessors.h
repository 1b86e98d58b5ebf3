#pragma once
// The processors this process may run on (its affinity mask), at least one.

#include <sched.h>

#include <algorithm>

inline int zeUsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return 1;
}
