// The current local calendar date from the system clock, in the user's time
// zone: its year and month, all a memo needs.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct local_date {
    std::int16_t year;   // the clock's year, kept to its low 16 bits
    std::int16_t month;  // 1 to 12
};

// Nothing when the clock cannot be read as a local date.
[[nodiscard]] std::optional<local_date> today();

}  // namespace platform
