#include "generator/calendar.h"

namespace generator {

std::int16_t month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

namespace {

constexpr std::string_view weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

}  // namespace

bool is_leap_year(std::int16_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::optional<std::int32_t> days_before_month(std::int16_t year, std::int16_t month) {
    if (month < 1 || month > 12) return std::nullopt;
    // year - 1 is taken in 16 bits, so year -32768 wraps to 32767.
    auto y1 = static_cast<std::int16_t>(year - 1);
    std::int32_t count = std::int32_t{y1} * 365;
    count += static_cast<std::int16_t>(y1 / 4);
    count -= static_cast<std::int16_t>(y1 / 100);
    count += static_cast<std::int16_t>(y1 / 400);
    month_days[2] = is_leap_year(year) ? 29 : 28;
    for (int m = 1; m < month; ++m) count += month_days[m];
    return count;
}

std::int16_t first_weekday(std::int32_t count) {
    // Day 0, 1 January of year 1, was a Monday; negative counts wrap unsigned.
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(count) + 1u) % 7u);
}

std::string_view weekday_name(std::int16_t weekday) { return weekday_names[weekday]; }

}  // namespace generator
