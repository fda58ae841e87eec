#include "generator/arguments.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "generator/month_listing.h"
#include "tests/support/capture.h"
#include "tests/support/memo_bytes.h"

namespace {

using generator::choose_year_month;
using generator::read_decimal;
using generator::year_month;

TEST(arguments_test, read_decimal_like_the_c_library_in_16_bits) {
    struct {
        const char* text;
        std::int16_t value;
    } cases[] = {
        {"5", 5},          {"05", 5},    {"", 0},       {"x5", 0},        {" \t\n\v\f\r7", 7}, {"+12", 12},
        {"-12", -12},      {"+-1", 0},   {"12abc", 12}, {"32767", 32767}, {"32768", -32768},   {"65541", 5},
        {"-32769", 32767}, {"65536", 0}, {"- 5", 0},    {"1 2", 1},
    };
    for (auto c : cases) EXPECT_EQ(read_decimal(c.text), c.value) << '"' << c.text << '"';
    // The low 16 bits of a number of any length: 10^100000 is a multiple of 2^16.
    std::string power_of_ten(100001, '0');
    power_of_ten[0] = '1';
    EXPECT_EQ(read_decimal(power_of_ten), 0);
    EXPECT_EQ(read_decimal(std::string(100000, '9')), -1);  // 10^n - 1 is -1 mod 2^16
}

TEST(arguments_test, two_digit_years_are_the_1900s) {
    struct {
        std::int16_t given;
        std::int16_t year;
    } cases[] = {{0, 1900}, {90, 1990}, {99, 1999}, {100, 100}, {1990, 1990}, {-1, 1899}, {-32768, -30868}};
    for (auto c : cases) EXPECT_EQ(generator::full_year(c.given), c.year) << c.given;
}

struct call_case {
    std::vector<std::string_view> arguments;
    std::optional<year_month> chosen;  // nothing: usage failure
};

// A clock at December 2026 that counts how often it is read.
int clock_reads = 0;
std::optional<year_month> december_2026() {
    ++clock_reads;
    return year_month{2026, 12};
}

std::optional<year_month> unreadable_clock() { return std::nullopt; }

TEST(arguments_test, choose_year_month) {
    const call_case cases[] = {
        {{}, year_month{2026, 12}},
        {{"/y90", "/m5"}, year_month{1990, 5}},
        {{"/m5", "/y90"}, year_month{1990, 5}},
        {{"/y2000", "/m2"}, year_month{2000, 2}},
        {{"/y", "/m2"}, year_month{1900, 2}},
        {{"/yabc", "/m2"}, year_month{1900, 2}},
        {{"/m13", "/y90"}, year_month{1990, 13}},  // range is the calendar's to refuse
        {{"/m", "/y90"}, year_month{1990, 0}},
        {{"/m5", "x"}, year_month{2026, 5}},  // one option: the other from today
        {{"a", "b"}, year_month{2026, 12}},
        {{"/y90", "/y91"}, year_month{1991, 12}},  // a later option replaces
        {{"/y90"}, std::nullopt},
        {{"/y90", "/m5", "x"}, std::nullopt},
        {{"/Y90", "/m5"}, std::nullopt},
        {{"/y90", "/M5"}, std::nullopt},
        {{"/", "/m5"}, std::nullopt},
        {{"/5", "/m5"}, std::nullopt},
        {{"/x", "a"}, std::nullopt},
        {{"a", "/x"}, std::nullopt},
    };
    for (const call_case& c : cases) {
        std::string shown;
        for (auto a : c.arguments) shown.append(a).append(" ");
        SCOPED_TRACE(shown);
        auto chosen = choose_year_month(c.arguments, december_2026);
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->year, c.chosen->year);
            EXPECT_EQ(chosen->month, c.chosen->month);
        }
    }
}

// Reading the clock loads the time zone: a call that names both the year and
// the month, or that fails on its options, never reads it.
TEST(arguments_test, the_clock_is_read_only_for_a_part_left_unset) {
    const struct {
        std::vector<std::string_view> arguments;
        int reads;
    } cases[] = {
        {{}, 1},       {{"/m5", "x"}, 1}, {{"/y90", "/y91"}, 1},     {{"/y90", "/m5"}, 0}, {{"/m5", "/y90"}, 0},
        {{"/y90"}, 0}, {{"/x", "a"}, 0},  {{"/y90", "/m5", "x"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const std::vector<std::string_view>& arguments = c.arguments;
        clock_reads = 0;
        (void)choose_year_month(arguments, december_2026);  // only its reads of the clock count here
        EXPECT_EQ(clock_reads, c.reads);
        std::string out;
        auto text = test_support::string_output(out);
        clock_reads = 0;
        (void)generator::list_month(arguments, december_2026, *text);
        EXPECT_EQ(clock_reads, c.reads);
    }
}

// When the clock cannot be read, a call that needs today's date is a usage
// failure, never a listing of some default month; a full call still lists.
TEST(arguments_test, an_unreadable_clock_fails_only_the_calls_that_need_it) {
    const call_case cases[] = {
        {{}, std::nullopt},
        {{"/m5", "x"}, std::nullopt},
        {{"a", "b"}, std::nullopt},
        {{"/y90", "/y91"}, std::nullopt},
        {{"/y90", "/m5"}, year_month{1990, 5}},
        {{"/m5", "/y90"}, year_month{1990, 5}},
    };
    for (const call_case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        const std::vector<std::string_view>& arguments = c.arguments;
        auto chosen = choose_year_month(arguments, unreadable_clock);
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        std::string out;
        auto text = test_support::string_output(out);
        int status = generator::list_month(arguments, unreadable_clock, *text);
        (void)platform::flush(*text);  // into a string: nothing to fail
        EXPECT_EQ(status, chosen ? 0 : 1);
        EXPECT_EQ(out.substr(0, 13), chosen ? "# 1990/05/01 " : test_support::dayrill_usage.substr(0, 13));
    }
}

}  // namespace
