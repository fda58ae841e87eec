// Linux tells the affinity; other POSIX systems give the count of cores.
#include "platform/usable_cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace platform {

unsigned usable_cores() {
#if defined(__linux__)
    // The set holds 1024 cores; a machine with more fails the call and
    // falls back on the count of them all.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace platform
