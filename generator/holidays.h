// The fixed Japanese national holidays: the same 14 days every year.
#pragma once

#include <cstdint>
#include <string_view>

namespace generator {

// The Shift_JIS name of the holiday at key month * 100 + day, or empty text.
std::string_view holiday_name(std::int16_t key);

}  // namespace generator
