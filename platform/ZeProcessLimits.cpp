/*
 * Lifts the soft descriptor limit with getrlimit and setrlimit; if raising fails, the old limit is
 * returned.
 */
#include "ZeProcessLimits.h"

#include <climits>
#include <sys/resource.h>

long zeRaiseStreamLimit(long wanted)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    rlim_t target = static_cast<rlim_t>(wanted < 0 ? 0 : wanted);
    // With a hard limit of 1024, a request for 2048 becomes 1024 instead of making setrlimit fail.
    if (limit.rlim_max != RLIM_INFINITY && target > limit.rlim_max)
        target = limit.rlim_max;
    if (limit.rlim_cur == RLIM_INFINITY)
        return LONG_MAX;
    if (limit.rlim_cur >= target)
        return static_cast<long>(limit.rlim_cur);
    struct rlimit raised = limit;
    raised.rlim_cur = target;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return static_cast<long>(limit.rlim_cur);
    return static_cast<long>(target);
}
