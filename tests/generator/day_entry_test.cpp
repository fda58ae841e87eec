/*
 * Checks the bytes of a day's entry, first against entries written out by hand and then against
 * snprintf with the shared layout. Two helpers turn the same entry into a string, one by each
 * route, and the sweeps compare them over real days, over every 16-bit number and over odd texts.
 */
#include "generator/day_entry.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "generator/calendar.h"
#include "generator/holidays.h"
#include "memo_text/memo_format.h"

namespace {

std::string format(generator::day_entry entry) {
    char text[generator::day_entry_capacity];
    // The returned value marks where the entry ends in the buffer, so no terminator is needed.
    return std::string(text, generator::format_day_entry(entry, text));
}

// The C library's formatted print of the shared layout, as the oracle.
std::string printed(generator::day_entry entry) {
    // The print needs terminated strings, so the views are copied, cut to 7 and 31 bytes:
    // "Saturday!" becomes "Saturda". A NUL inside ends the text early, so "a\0b" prints as "a".
    std::string weekday(entry.weekday.substr(0, 7)), name(entry.holiday_name.substr(0, 31));
    char text[generator::day_entry_capacity];
    // The length returned leaves out the terminator, but the buffer must have room for it too.
    int length = std::snprintf(text, sizeof text, memo_text::day_entry_format, entry.year, entry.month, entry.day,
                               weekday.c_str(), name.c_str());
    return std::string(text, static_cast<std::size_t>(length));
}

const std::string hyphens(39, '-');

TEST(day_entry_test, holiday_entry_has_six_lines) {
    // 3 May 1990 with its Shift_JIS name (憲法記念日).
    EXPECT_EQ(format({1990, 5, 3, "Thu", "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa"}),
              "# 1990/05/03 (Thu) " + hyphens + "\n:\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa\n:\n:\nEND\n\n");
}

// Month and day are padded to two digits, the year is not. "Tue" is printed as given, whatever the
// date.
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

// The 58 bytes are 13 of stamp, 6 of "(Sun) " and 39 hyphens.
TEST(day_entry_test, four_digit_year_header_is_58_bytes_with_13_byte_stamp) {
    std::string entry = format({2026, 12, 20, "Sun", ""});
    std::string header = entry.substr(0, entry.find('\n'));
    EXPECT_EQ(header.size(), 58u);
    EXPECT_EQ(header.substr(0, 13), "# 2026/12/20 ");
}

TEST(day_entry_test, every_day_of_every_month_reads_as_the_formatted_print) {
    for (int year = 1900; year <= 2200; ++year) {
        for (std::int16_t month = 1; month <= 12; ++month) {
            auto y = static_cast<std::int16_t>(year);
            // The count must come before month_days is read below, as it also sets the length of
            // February for this year.
            std::int16_t weekday = generator::first_weekday(*generator::days_before_month(y, month));
            for (std::int16_t day = 1; day <= generator::month_days[month]; ++day) {
                // The holiday is looked up by month * 100 + day, so 3 May is 503.
                generator::day_entry entry{y, month, day, generator::weekday_name(weekday),
                                           generator::holiday_name(static_cast<std::int16_t>(month * 100 + day))};
                ASSERT_EQ(format(entry), printed(entry)) << year << "/" << month << "/" << day;
                weekday = static_cast<std::int16_t>((weekday + 1) % 7);
            }
        }
    }
}

TEST(day_entry_test, every_16_bit_number_and_odd_text_reads_as_the_formatted_print) {
    // An int counts here, since a 16-bit counter could never pass 32767 and end the loop.
    for (int value = -32768; value <= 32767; ++value) {
        auto v = static_cast<std::int16_t>(value);
        ASSERT_EQ(format({v, 5, 3, "Sun", ""}), printed({v, 5, 3, "Sun", ""})) << value;
        ASSERT_EQ(format({1990, v, 3, "Sun", ""}), printed({1990, v, 3, "Sun", ""})) << value;
        ASSERT_EQ(format({1990, 5, v, "Sun", ""}), printed({1990, 5, v, "Sun", ""})) << value;
    }
    using namespace std::string_literals;
    // Empty, longer than a weekday may be, with a NUL inside, and longer than both limits; each is
    // tried in both places.
    const std::string texts[] = {"", "Saturday!", "a\0b"s, std::string(40, '\x93')};
    for (const std::string& weekday : texts)
        for (const std::string& name : texts)
            EXPECT_EQ(format({-1, -1, 0, weekday, name}), printed({-1, -1, 0, weekday, name}));
}

}  // namespace
