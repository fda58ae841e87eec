#include "generator/calendar.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using generator::days_before_month;
using generator::first_weekday;
using generator::month_days;

// Every month of years 1 to 9999 against the standard library's calendar.
TEST(calendar_test, weekday_and_length_agree_with_chrono) {
    for (int y = 1; y <= 9999; ++y) {
        for (unsigned m = 1; m <= 12; ++m) {
            auto count = days_before_month(static_cast<std::int16_t>(y), static_cast<std::int16_t>(m));
            ASSERT_TRUE(count);
            year_month_day first{year{y}, month{m}, day{1}};
            ASSERT_EQ(first_weekday(*count), weekday{sys_days{first}}.c_encoding()) << y << "/" << m;
            auto last = year_month_day_last{year{y}, month_day_last{month{m}}}.day();
            ASSERT_EQ(static_cast<unsigned>(month_days[m]), static_cast<unsigned>(last)) << y << "/" << m;
            // The count is the day number since 1 January of year 1.
            auto epoch = sys_days{year_month_day{year{1}, January, day{1}}};
            ASSERT_EQ(*count, (sys_days{first} - epoch).count());
        }
    }
}

TEST(calendar_test, fixed_points) {
    EXPECT_EQ(days_before_month(1, 1), 0);
    EXPECT_EQ(first_weekday(0), 1);  // 1 January of year 1: Monday
    EXPECT_EQ(first_weekday(*days_before_month(1990, 1)), 1);
    EXPECT_EQ(first_weekday(*days_before_month(1990, 5)), 2);
    EXPECT_EQ(first_weekday(*days_before_month(2000, 3)), 3);
    EXPECT_EQ(generator::weekday_name(0), "Sun");
    EXPECT_EQ(generator::weekday_name(6), "Sat");
}

TEST(calendar_test, february_length_by_year) {
    struct {
        std::int16_t year;
        std::int16_t days;
    } cases[] = {{1900, 28}, {1990, 28}, {1996, 29}, {2000, 29}, {2100, 28}, {0, 29}, {-4, 29}, {-100, 28}};
    for (auto c : cases) {
        SCOPED_TRACE(c.year);
        ASSERT_TRUE(days_before_month(c.year, 2));
        EXPECT_EQ(month_days[2], c.days);
    }
}

TEST(calendar_test, february_keeps_the_last_year_asked) {
    ASSERT_TRUE(days_before_month(2000, 2));
    EXPECT_EQ(month_days[2], 29);  // until the next count, whatever year is read
    ASSERT_TRUE(days_before_month(1990, 1));
    EXPECT_EQ(month_days[2], 28);
}

TEST(calendar_test, month_outside_range_is_refused) {
    for (int m : {0, 13, -1, 32767, -32768}) {
        SCOPED_TRACE(m);
        EXPECT_FALSE(days_before_month(1990, static_cast<std::int16_t>(m)));
    }
}

// Years of 0 and below follow the 16-bit count and its unsigned 32-bit
// remainder, not an extrapolated Gregorian weekday.
TEST(calendar_test, years_below_one_keep_the_16_bit_rule) {
    EXPECT_EQ(days_before_month(0, 1), -365);  // y1 = -1, and -1 / 4 truncates to 0
    EXPECT_EQ(first_weekday(-365), 4);         // (2^32 - 365 + 1) mod 7; chrono says Saturday
    EXPECT_EQ(days_before_month(-32768, 1), 32767 * 365 + 32767 / 4 - 32767 / 100 + 32767 / 400);
}

}  // namespace
