// The six lines of one day's memo entry, laid out by the shared format.
#pragma once

#include <cstdint>
#include <string_view>

namespace generator {

struct day_entry {
    std::int16_t year;
    std::int16_t month;
    std::int16_t day;
    std::string_view weekday;       // "Sun" to "Sat"
    std::string_view holiday_name;  // Shift_JIS, empty on an ordinary day
};

// Large enough for any 16-bit year and the longest holiday name.
inline constexpr std::size_t day_entry_capacity = 160;

// Formats the entry into `text` with '\n' line ends; returns its length.
std::size_t format_day_entry(const day_entry& entry, char (&text)[day_entry_capacity]);

}  // namespace generator
