// The real lumsift binary on the month dayrill writes, and edits of it.
#include <gtest/gtest.h>
#include <string>

#include "tests/support/golden_month.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::run_program;

using test_support::kenpo_kinenbi;
const std::string hyphens(39, '-');

class lumsift_e2e_test : public ::testing::Test {
protected:
    void SetUp() override {
        memo = dir + "/may.txt";
        month = test_support::may_1990();
        test_support::write_whole_file(memo, month);
    }
    test_support::run_result lumsift(std::vector<std::string> args, const test_support::run_options& o = {}) {
        args.insert(args.begin(), LUMSIFT_PATH);
        return run_program(args, o);
    }
    test_support::temp_dir folder;
    const std::string dir = folder.path();
    std::string memo, month;
};

std::string entry(int day, const char* weekday, const std::string& note = "") {
    char header[32];
    std::snprintf(header, sizeof header, "# 1990/05/%02d (%s) ", day, weekday);
    return header + hyphens + "\r\n:" + note + "\r\n:\r\n:\r\nEND\r\n";
}

TEST_F(lumsift_e2e_test, title_mode_prints_sunday_entries_whole) {
    auto r = lumsift({"/t", "(Sun)", memo});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, entry(6, "Sun") + "\r\n" + entry(13, "Sun") + "\r\n" + entry(20, "Sun") + "\r\n" +
                         entry(27, "Sun") + "\r\n");
    EXPECT_EQ(lumsift({"/txyz", "(Sun)", memo}).out, r.out);  // bytes after the letter are ignored
}

TEST_F(lumsift_e2e_test, string_mode_on_a_generated_month) {
    auto r = lumsift({"/s", "05/03", memo});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# 1990/05/03  # 1990/05/03 \r\n");
    r = lumsift({"/s", "(Sun)", memo});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(lumsift_e2e_test, note_added_in_an_editor_is_found_both_ways) {
    std::string edited = month;
    std::string at = "# 1990/05/03 (Thu) " + hyphens + "\r\n:" + kenpo_kinenbi + "\r\n:";
    edited.insert(edited.find(at) + at.size(), "dentist 10:00");
    test_support::write_whole_file(memo, edited);
    auto r = lumsift({"/s", "dentist", memo});
    EXPECT_EQ(r.out, "# 1990/05/03  :dentist 10:00\r\n");
    r = lumsift({"/t", "05/03", memo});
    EXPECT_EQ(r.out, "# 1990/05/03 (Thu) " + hyphens + "\r\n:" + kenpo_kinenbi +
                         "\r\n"
                         ":dentist 10:00\r\n:\r\nEND\r\n\r\n");
#ifdef MEMO_UNDER_WINE
    r = lumsift({"/s", "憲法", memo});  // Windows takes characters, not bytes
#else
    r = lumsift({"/s", test_support::kenpo, memo});
#endif
    EXPECT_EQ(r.out, "# 1990/05/03  :" + kenpo_kinenbi + "\r\n");
}

// A Japanese pattern and file name. On Windows both arrive as characters:
// the pattern is turned into code page 932 whatever the system's code page
// (Wine under LANG=C.UTF-8 runs with 1252), and the file opens by its wide
// name. A character with no code page 932 form can never occur in the file.
TEST_F(lumsift_e2e_test, japanese_pattern_and_file_name) {
    std::string edited = month;
    std::string at = "# 1990/05/08 (Tue) " + hyphens + "\r\n:";
    edited.insert(edited.find(at) + at.size(), test_support::kaigi + " 10:00");
    std::string named = dir + "/会議メモ.txt";
    test_support::write_whole_file(named, edited);
#ifdef MEMO_UNDER_WINE
    const std::string pattern = "会議", beyond = "☕会議";
#else
    const std::string pattern = test_support::kaigi, beyond = "\xfc\xfc";
#endif
    auto r = lumsift({"/s", pattern, named});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "# 1990/05/08  :" + test_support::kaigi + " 10:00\r\n");
    r = lumsift({"/t", beyond, named});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// A memo with these notes, each after the date stamp of its day's entry.
struct forms_note {
    int day;
    std::string note;
};
const forms_note forms_notes[] = {{1, "\xee\xe0\x8b\xb4"},
                                  {2, "\xfb\xfc\x8b\xb4"},  // 髙橋, each form of 髙
                                  {14, "\x81\xe6"},
                                  {15, "\x87\x9a"},
                                  {16, "\xfa\x5b"},  // ∵, each of its codes
                                  {7, "\xee\xef\xfa\x41\xee\xf1"},
                                  {8, "\xfa\x40\xee\xf0\xfa\x42"},  // ⅰⅱⅲ in mixed forms
                                  {9, "\xed\x40"},
                                  {10, "\xfa\x5c"}};  // 纊

std::string with_forms_notes(std::string memo) {
    for (const auto& n : forms_notes) {
        char stamp[16];
        std::snprintf(stamp, sizeof stamp, "# 1990/05/%02d", n.day);
        memo.insert(memo.find("\r\n:", memo.find(stamp)) + 3, n.note);
    }
    return memo;
}

// What /s writes for the notes of `days`.
std::string forms_lines(std::initializer_list<int> days) {
    std::string out;
    for (int day : days)
        for (const auto& n : forms_notes)
            if (n.day == day)
                out += "# 1990/05/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "  :" + n.note + "\r\n";
    return out;
}

// A typed character finds each of its codes, in any mix. Windows takes
// every argument as typed.
TEST_F(lumsift_e2e_test, typed_characters_find_every_form) {
#if defined(MEMO_UNDER_EMULATOR) && !defined(MEMO_UNDER_WINE)
    GTEST_SKIP() << "the cross-built C library under the emulator has no CP932 converter";
#endif
    test_support::write_whole_file(memo, with_forms_notes(month));
    test_support::run_options utf8;
    utf8.environment = {"LC_ALL=C.UTF-8"};
    const struct {
        const char* typed;
        std::string out;
    } cases[] = {{"髙橋", forms_lines({1, 2})},
                 {"∵", forms_lines({14, 15, 16})},
                 {"ⅰⅱⅲ", forms_lines({7, 8})},
                 {"纊", forms_lines({9, 10})}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = lumsift({"/s", c.typed, memo}, utf8);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
    auto r = lumsift({"/t", "髙", memo}, utf8);  // titles hold none
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

// Raw code page 932, in the C locale or as no valid UTF-8, finds only its own bytes.
TEST_F(lumsift_e2e_test, raw_bytes_find_only_themselves) {
#ifdef MEMO_UNDER_WINE
    GTEST_SKIP() << "a Windows command line holds characters, never raw bytes";
#endif
    test_support::write_whole_file(memo, with_forms_notes(month));
    for (const char* locale : {"LC_ALL=C", "LC_ALL=C.UTF-8"}) {
        SCOPED_TRACE(locale);
        test_support::run_options raw;
        raw.environment = {locale};
        auto r = lumsift({"/s", "\xed\x40", memo}, raw);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, forms_lines({9}));
    }
}

TEST_F(lumsift_e2e_test, usage_failures_write_only_the_usage_text) {
    const std::vector<std::string> calls[] = {
        {"/s", "x"},      {"/s", "x", memo, "y"}, {"/T", "x", memo}, {"/x", "x", memo},
        {"t", "x", memo}, {"/", "x", memo},       {"", "x", memo},   {}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call.empty() ? "no arguments" : call[0] + " ... " + call.back());
        auto r = lumsift(call);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, test_support::lumsift_usage);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(lumsift_e2e_test, empty_file_writes_nothing) {
    test_support::write_whole_file(dir + "/empty", "");
    auto r = lumsift({"/t", "", dir + "/empty"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

}  // namespace
