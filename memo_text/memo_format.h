// The memo text shared by both programs: Shift_JIS lines with CR LF line
// ends, records separated by empty lines, one six-line entry per day.
#pragma once

#include <cstddef>

namespace memo_text {

// One day's entry: year, month, day, weekday abbreviation, holiday name.
// A line feed here is a line end, written as CR LF by the text output.
inline constexpr char day_entry_format[] = "# %d/%02d/%02d (%s) ---------------------------------------\n"
                                           ":%s\n"
                                           ":\n"
                                           ":\n"
                                           "END\n"
                                           "\n";

// "# YYYY/MM/DD ": the part of a header that string mode keeps as the title.
inline constexpr std::size_t date_stamp_width = 13;

}  // namespace memo_text
