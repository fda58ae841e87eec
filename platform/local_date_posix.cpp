#include <ctime>

#include "platform/local_date.h"

namespace platform {

std::optional<local_date> today() {
    // clock_gettime rather than time: glibc resolves time (an indirect
    // function) at every start, which maps a page of the C library for it.
    timespec now{};
    std::tm parts{};
    if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || localtime_r(&now.tv_sec, &parts) == nullptr) return std::nullopt;
    return local_date{static_cast<std::int16_t>(parts.tm_year + 1900), static_cast<std::int16_t>(parts.tm_mon + 1)};
}

}  // namespace platform
