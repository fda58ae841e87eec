#include "generator/day_entry.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string format(generator::day_entry entry) {
    char text[generator::day_entry_capacity];
    return std::string(text, generator::format_day_entry(entry, text));
}

const std::string hyphens(39, '-');

TEST(day_entry_test, holiday_entry_has_six_lines) {
    // 3 May 1990 with its Shift_JIS name (憲法記念日).
    EXPECT_EQ(format({1990, 5, 3, "Thu", "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa"}),
              "# 1990/05/03 (Thu) " + hyphens + "\n:\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa\n:\n:\nEND\n\n");
}

TEST(day_entry_test, header_by_year_width) {
    struct {
        std::int16_t year;
        std::int16_t month;
        std::int16_t day;
        const char* header;
    } cases[] = {
        {1990, 5, 1, "# 1990/05/01 (Tue) "},     {100, 1, 1, "# 100/01/01 (Tue) "},
        {5, 12, 31, "# 5/12/31 (Tue) "},         {-5, 1, 9, "# -5/01/09 (Tue) "},
        {32767, 10, 10, "# 32767/10/10 (Tue) "}, {-32768, 2, 29, "# -32768/02/29 (Tue) "},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.header);
        EXPECT_EQ(format({c.year, c.month, c.day, "Tue", ""}), c.header + hyphens + "\n:\n:\n:\nEND\n\n");
    }
}

TEST(day_entry_test, four_digit_year_header_is_58_bytes_with_13_byte_stamp) {
    std::string entry = format({2026, 12, 20, "Sun", ""});
    std::string header = entry.substr(0, entry.find('\n'));
    EXPECT_EQ(header.size(), 58u);
    EXPECT_EQ(header.substr(0, 13), "# 2026/12/20 ");
}

}  // namespace
