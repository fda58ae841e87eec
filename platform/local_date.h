// The current local calendar date from the system clock, in the user's time zone.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct local_date {
    std::int16_t year;   // the clock's year, kept to its low 16 bits
    std::int16_t month;  // 1 to 12
    std::int16_t day;    // 1 to 31
};

// Nothing when the clock cannot be read as a local date.
[[nodiscard]] std::optional<local_date> today();

}  // namespace platform
