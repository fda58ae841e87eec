// The proleptic Gregorian calendar counted from 1 January of year 1, with the
// 16-bit arithmetic of the memo format kept exactly, so that every year
// lists the same on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace generator {

// Days of each month, indexed by month number (entry 0 unused). February
// holds the length for the year last given to days_before_month.
extern std::int16_t month_days[13];

// Days from 1 January of year 1 up to the first of the month, and February
// settled for the year; nothing for a month outside 1 to 12.
[[nodiscard]] std::optional<std::int32_t> days_before_month(std::int16_t year, std::int16_t month);

// Weekday index, 0 = Sunday, of the day after `count` days.
std::int16_t first_weekday(std::int32_t count);

// "Sun" to "Sat" for index 0 to 6.
std::string_view weekday_name(std::int16_t weekday);

bool is_leap_year(std::int16_t year);

}  // namespace generator
