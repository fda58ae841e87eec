// The process's affinity mask, within its processor group.
#include "platform/usable_cores.h"

#include <algorithm>
#include <bit>
#include <thread>
#include <windows.h>

namespace platform {

unsigned usable_cores() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

}  // namespace platform
