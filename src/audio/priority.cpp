// The sound device's output thread on Linux: it asks for real-time
// scheduling where the system grants it to this user (a real-time limit, as
// the audio group often has), so that a busy machine does not starve it;
// SDL itself raises its nice level where it may. Anything refused is left as
// it is, without a word.

#include "audio/system.h"

#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace Audio {
namespace detail {

void raiseThreadPriority() {
    rlimit limit;
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur < 1) return;
    sched_param param{};
    param.sched_priority = std::min<int>(int(limit.rlim_cur), sched_get_priority_min(SCHED_FIFO) + 4);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

} // namespace detail
} // namespace Audio
