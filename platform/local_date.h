// The current local calendar date from the system clock, in the user's time zone.
#pragma once

#include <cstdint>

namespace platform {

struct local_date {
    std::int16_t year;
    std::int16_t month;  // 1 to 12
    std::int16_t day;    // 1 to 31
};

local_date today();

}  // namespace platform
