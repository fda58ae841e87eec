/*
 * Runs command lines through parse_finder_call and checks either that it yields nothing, for a
 * usage failure, or that the mode, pattern and file name come out as expected. Two tests loop over
 * tables of cases: one varies the arguments as plain strings, the other holds the mode at /s and
 * varies how the pattern argument was read. The last test parses a copy whose source has already
 * been destroyed.
 */
#include "finder/finder_arguments.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/raw_arguments.h"

namespace {

using finder::parse_finder_call;
using finder::scan_mode;
using platform::argument_kind;

TEST(finder_arguments_test, a_mode_a_pattern_and_a_file) {
    struct {
        // In the order mode, pattern, file; the checks below read the pattern at index 1. The
        // views point at string literals, so they stay valid for the whole loop.
        std::vector<std::string_view> arguments;
        std::optional<scan_mode> mode;  // nothing: usage failure
    } cases[] = {
        {{"/t", "abc", "memo.txt"}, scan_mode::title},     {{"/s", "abc", "memo.txt"}, scan_mode::string},
        {{"/sx", "abc", "memo.txt"}, scan_mode::string},  // bytes after the letter are ignored
        {{"/s", "", "memo.txt"}, scan_mode::string},       {{"/T", "abc", "memo.txt"}, std::nullopt},
        {{"/x", "abc", "memo.txt"}, std::nullopt},         {{"s", "abc", "memo.txt"}, std::nullopt},
        {{"/", "abc", "memo.txt"}, std::nullopt},          {{"/s", "abc"}, std::nullopt},
        {{"/s", "abc", "memo.txt", "more"}, std::nullopt}, {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The empty command line is one of the cases, and indexing an empty vector would be
        // undefined.
        SCOPED_TRACE(c.arguments.size() > 0 ? c.arguments[0] : "(none)");
        auto call = parse_finder_call(test_support::raw_command_line(c.arguments));
        // ASSERT leaves the test on a mismatch, so past the next line both optionals hold a value
        // and can be dereferenced.
        ASSERT_EQ(call.has_value(), c.mode.has_value());
        if (!call) continue;
        EXPECT_EQ(call->mode, *c.mode);
        EXPECT_EQ(call->pattern.bytes, c.arguments[1]);
        EXPECT_TRUE(call->pattern.forms.units.empty());  // raw bytes find only themselves
        EXPECT_EQ(call->file_name, test_support::file_name_of("memo.txt"));
    }
}

// \xfb\xfc is 髙, which also has the code \xee\xe0; a file name is opened
// by the characters typed, not by the pattern's code page 932 bytes.
TEST(finder_arguments_test, the_pattern_and_the_file_as_main_uses_them) {
    struct {
        const char* name;
        platform::argument pattern;
        // An empty string differs from nothing: "a\nb" parses to a call with empty bytes, while
        // the unreadable argument yields no call at all.
        std::optional<std::string> bytes;  // nothing: usage failure
        // Whether forms.units must be non-empty: the same \xfb\xfc has forms when typed and none
        // when raw.
        bool forms;
        bool finds_nothing = false;
    } cases[] = {
        {"raw", {.bytes = "\xfb\xfc", .name = test_support::file_name_of("\xfb\xfc")}, "\xfb\xfc", false},
        {"typed",
         {.bytes = "\xfb\xfc", .name = test_support::file_name_of("\xe9\xab\x99"), .kind = argument_kind::typed},
         "\xfb\xfc",
         true},
        {"typed, one code each",
         {.bytes = "ab", .name = test_support::file_name_of("ab"), .kind = argument_kind::typed},
         "ab",
         false},
        {"no form: finds nothing",
         {.bytes = "",
          .name = test_support::file_name_of("\xf3\xa0\x81\x81"),
          .kind = argument_kind::typed_without_form},
         "",
         false,
         true},
        {"raw, a line end: finds nothing",
         {.bytes = "a\nb", .name = test_support::file_name_of("a\nb")},
         "",
         false,
         true},
        {"typed, unread",
         {.bytes = "\xe6\x97\xa5",
          .name = test_support::file_name_of("\xe6\x97\xa5"),
          .kind = argument_kind::unreadable},
         std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // bytes and name spell the same characters in different encodings, so a file name built
        // from bytes would fail the last check.
        platform::argument file{.bytes = "\x83\x81\x83\x82",
                                .name = test_support::file_name_of("\xe3\x83\xa1\xe3\x83\xa2")};  // メモ
        auto call = parse_finder_call(platform::command_line{test_support::raw_argument("/s"), c.pattern, file});
        ASSERT_EQ(call.has_value(), c.bytes.has_value());
        if (!call) continue;
        EXPECT_EQ(call->pattern.bytes, *c.bytes);
        EXPECT_EQ(call->pattern.forms.units.empty(), !c.forms);
        EXPECT_EQ(call->pattern.finds_nothing, c.finds_nothing);
        EXPECT_EQ(call->file_name, file.name);
    }
}

// Each argument owns its bytes: a copy of the command line outlives the
// line it was copied from and still reads the same.
TEST(finder_arguments_test, a_copied_command_line_stands_alone) {
    // The two long strings are temporaries that last until this full expression ends, so the views
    // into them hold while raw_command_line runs.
    std::optional<platform::command_line> source = test_support::raw_command_line(
        std::vector<std::string_view>{"/t", std::string(100, 'p'), std::string(100, 'f')});
    platform::command_line copy = *source;
    // Must come after the copy and before the parse, so that parsing can't lean on the source's
    // storage.
    source.reset();
    auto call = parse_finder_call(copy);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->pattern.bytes, std::string(100, 'p'));
    EXPECT_EQ(call->file_name, test_support::file_name_of(std::string(100, 'f')));
}

}  // namespace
