/*
 * Runs the test support's own substring search over a fixed table of patterns and lines, comparing
 * each answer with the expected one. The table covers matches at either end, near misses, empty
 * operands, NUL and bytes above 0x7f.
 */
#include "tests/support/line_contains.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct contains_case {
    std::string_view pattern;
    std::string_view line;
    bool found;
};

using namespace std::string_view_literals;

// Entries holding a NUL need the `sv` suffix: built from a plain pointer, the view would stop at
// the NUL and "b\0d" would become "b", which is found.
const contains_case cases[] = {
    {"abc", "abc", true},
    {"ab", "abc", true},
    {"bc", "abc", true},
    {"abcd", "abc", false},
    {"aab", "aaab", true},
    {"abc", "abxaYc", false},
    {"aaa", "aaba", false},
    {"Sun", "# 1990/05/06 (Sun) ---------------------------------------", true},
    {"sun", "# 1990/05/06 (Sun) ---------------------------------------", false},
    {"", "", true},
    {"", "abc", true},
    {"a", "", false},
    {"b\0c"sv, "ab\0cd"sv, true},  // NUL is an ordinary byte
    {"b\0d"sv, "ab\0cd"sv, false},
    {"\x9f", "\x82\x9f", true},  // no Shift_JIS awareness: trail byte matches
    {"\x82", "\x8c\x82\x9f", true},
    {"\x93\xfa", ":\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa", true},
};

TEST(line_contains_test, plain_byte_substring) {
    for (const contains_case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + std::string(c.line));
        EXPECT_EQ(test_support::line_contains(c.pattern, c.line), c.found);
    }
}

}  // namespace
