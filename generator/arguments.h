// The generator's command line: none, or /yNN and /mNN in either order.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace generator {

struct year_month {
    std::int16_t year;
    std::int16_t month;
};

// Today's year and month, read from the clock; nothing when it cannot be read.
using clock_fn = std::optional<year_month> (*)();

// Decimal as the C library reads it: leading white space, one optional sign,
// digits up to the first other byte (none give 0), kept to its low 16 bits.
std::int16_t read_decimal(std::string_view text);

// 0 to 99, and any negative year, are years of the 1900s.
std::int16_t full_year(std::int16_t year);

// Year and month the arguments (each as its bytes) ask for; what no option sets is taken from
// `today`, which is called only then: reading the clock loads the time zone.
// Nothing when the call is a usage failure, or when today's date is needed
// and the clock could not give it. The month is not range checked here: the
// calendar does that.
[[nodiscard]] std::optional<year_month> choose_year_month(std::span<const std::string_view> arguments, clock_fn today);

}  // namespace generator
