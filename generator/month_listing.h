// The generator's whole run over plain values: from the arguments and today's
// date to the month's entries, or to the usage text.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "generator/arguments.h"
#include "platform/text_output.h"

namespace generator {

inline constexpr std::string_view usage_text = "\n\tA>dayrill /yNN /mNN";

// Writes one entry per day of the month the arguments ask for and returns 0;
// on a bad call writes only the usage text and returns 1. `today` is called
// only when the arguments leave the year or the month unset. The listing
// stops at a failed write.
[[nodiscard]] int list_month(std::span<const std::string_view> arguments, clock_fn today, platform::text_output& out);

}  // namespace generator
