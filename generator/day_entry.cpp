#include "generator/day_entry.h"

#include <algorithm>
#include <cstdio>

#include "memo_text/memo_format.h"

namespace generator {

std::size_t format_day_entry(const day_entry& entry, char (&text)[day_entry_capacity]) {
    // %s needs zero-terminated text; a name is at most 12 bytes.
    char weekday[8] = {};
    char name[32] = {};
    entry.weekday.copy(weekday, sizeof weekday - 1);
    entry.holiday_name.copy(name, sizeof name - 1);
    int length = std::snprintf(text, day_entry_capacity, memo_text::day_entry_format, entry.year, entry.month,
                               entry.day, weekday, name);
    return length < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(length), day_entry_capacity - 1);
}

}  // namespace generator
