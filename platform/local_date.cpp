/*
 * Reads the system clock as a local calendar date.
 */
#include "platform/local_date.h"

#include <ctime>

namespace platform {

local_date today() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return {1970, 1, 1};
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {static_cast<std::int16_t>(parts.tm_year + 1900),
            static_cast<std::int16_t>(parts.tm_mon + 1),
            static_cast<std::int16_t>(parts.tm_mday)};
}

}  // namespace platform
