// The programs as a person at a terminal meets them: Japanese typed in the
// locale's set finds the memo's code page 932 text, and a terminal shows the
// memo as characters, while a pipe gets the memo's exact bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/golden_month.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::kaigi;

const std::string dash_line(39, '-');
const std::string haisha = "\x8e\x95\x88\xe3\x8e\xd2";  // 歯医者
const std::string meeting = ":" + kaigi +
                            " 10:00\x81\x60"
                            "11:00";                                            // :会議 10:00～11:00
const std::string signs = ":\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x5c";  // :－∥￠￡￢―
const std::string keys = ":C:\\memo ~user";

std::string stamp(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "# 1990/05/%02d", day);
    return text;
}

std::string header(int day, const char* weekday) { return stamp(day) + " (" + weekday + ") "; }

// A program run into a pipe with LC_ALL set for it.
test_support::run_result piped(const char* locale, const std::vector<std::string>& argv) {
    test_support::run_options in_locale;
    in_locale.environment = {std::string("LC_ALL=") + locale};
    return test_support::run_program(argv, in_locale);
}

class terminal_e2e_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test_support::has_locale("C.UTF-8")) GTEST_SKIP() << "this system has no C.UTF-8 locale";
        memo = folder.path() + "/notes.txt";
        std::string month = test_support::may_1990();
        add_line(month, header(10, "Thu") + dash_line + "\r\n", meeting);
        add_line(month, header(24, "Thu") + dash_line + "\r\n", signs);
        add_line(month, header(31, "Thu") + dash_line + "\r\n", keys);
        month.replace(month.find(header(17, "Thu")), header(17, "Thu").size(), header(17, "Thu") + haisha + " ");
        test_support::write_whole_file(memo, month);
        entry_17 = header(17, "Thu") + haisha + " " + dash_line + "\r\n:\r\n:\r\n:\r\nEND\r\n\r\n";
    }
    static void add_line(std::string& month, const std::string& after, const std::string& line) {
        month.insert(month.find(after) + after.size(), line + "\r\n");
    }
    test_support::temp_dir folder;
    std::string memo, entry_17;
};

std::string found(int day, const std::string& line) { return stamp(day) + "  " + line + "\r\n"; }

// Words typed at a UTF-8 terminal. The JIS forms that input methods type
// find the code page's own characters, and the yen sign and the overline
// its 0x5c and 0x7e; a character with no code page 932 form finds nothing.
TEST_F(terminal_e2e_test, typed_words_find_the_memo_and_reach_a_pipe_as_its_bytes) {
#if defined(MEMO_UNDER_EMULATOR) && !defined(MEMO_UNDER_WINE)
    GTEST_SKIP() << "the cross-built C library under the emulator has no CP932 converter";
#endif
    struct {
        std::vector<std::string> arguments;
        std::string out;
    } cases[] = {
        {{"/s", "会議"}, found(10, meeting)},
        {{"/s", "〜"}, found(10, meeting)},  // U+301C
        {{"/s", "～"}, found(10, meeting)},  // U+FF5E
        {{"/s", "−‖¢£¬—"}, found(24, signs)},
        {{"/s", "－∥￠￡￢―"}, found(24, signs)},
        {{"/s", "¥memo ‾user"}, found(31, keys)},
        {{"/t", "歯医者"}, entry_17},
        {{"/s", "会議😀"}, ""},
        {{"/s", "𠮷"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        std::vector<std::string> argv = {LUMSIFT_PATH, c.arguments[0], c.arguments[1], memo};
        auto r = piped("C.UTF-8", argv);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

#if !defined(MEMO_UNDER_EMULATOR)
// What a UTF-8 terminal turns code page 932 into: the system's iconv, an oracle.
std::string in_utf8(const std::string& cp932) { return test_support::iconv_from_cp932(cp932, "UTF-8"); }

// Raw code page 932 from an older script is not UTF-8: it stands as its
// bytes. In the C locale nothing is converted: the UTF-8 word is its bytes.
TEST_F(terminal_e2e_test, raw_bytes_stand_as_they_are) {
    struct {
        const char* locale;
        std::string pattern;
        std::string out;
    } cases[] = {
        {"C.UTF-8", kaigi, found(10, meeting)},
        {"C", kaigi, found(10, meeting)},
        {"C", "会議", ""},
        {"C", "\x81\x60", found(10, meeting)},
        {"POSIX", "〜", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.pattern);
        auto r = piped(c.locale, {LUMSIFT_PATH, "/s", c.pattern, memo});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

// Bytes that only look like UTF-8 (a form past U+10FFFF, the old five-byte
// form) are no character: they stand as their bytes too.
TEST_F(terminal_e2e_test, forms_past_the_last_character_stand_as_bytes) {
    std::string path = folder.path() + "/past.txt";
    for (std::string pattern : {"\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80"}) {
        test_support::write_whole_file(path, "T\r\nx" + pattern + "\r\n");
        auto r = piped("C.UTF-8", {LUMSIFT_PATH, "/s", pattern, path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "T x" + pattern + "\r\n");
    }
}

// On a terminal the same runs show characters: the UTF-8 form of what a
// pipe gets. In the C locale the terminal gets the bytes as they are.
TEST_F(terminal_e2e_test, a_terminal_shows_characters) {
    const std::string& golden = test_support::may_1990();
    struct {
        const char* locale;
        std::vector<std::string> argv;
        std::string shown;
        int status;
    } cases[] = {
        {"C.UTF-8", {DAYRILL_PATH, "/y90", "/m5"}, in_utf8(golden), 0},
        {"C.UTF-8", {LUMSIFT_PATH, "/s", "会議", memo}, in_utf8(found(10, meeting)), 0},
        {"C.UTF-8", {LUMSIFT_PATH, "/t", "歯医者", memo}, in_utf8(entry_17), 0},
        {"C.UTF-8", {LUMSIFT_PATH, "/s", "😀", memo}, "", 0},
        {"C.UTF-8", {DAYRILL_PATH, "/y90"}, in_utf8(test_support::dayrill_usage), 1},
        {"C", {DAYRILL_PATH, "/y90", "/m5"}, golden, 0},
        {"C", {LUMSIFT_PATH, "/s", kaigi, memo}, found(10, meeting), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.argv.back());
        auto r = test_support::run_on_terminal(c.argv, {std::string("LC_ALL=") + c.locale});
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.shown, c.shown);
    }
}

// Where no locale was chosen, the terminal still speaks UTF-8: typed words
// are converted and the terminal shows characters, while a pipe gets the
// memo's bytes. Only an explicit LC_ALL=C keeps the bytes as they are.
TEST_F(terminal_e2e_test, where_no_locale_was_chosen_the_terminal_speaks_utf8) {
    struct {
        std::vector<std::string> set;
        bool converted;
    } cases[] = {
        {{}, true},
        {{"LANG=C"}, true},
        {{"LANG=POSIX"}, true},
        {{"LANG=C.UTF-8", "LC_CTYPE=C"}, true},
        {{"LC_ALL=", "LANG=C"}, true},  // an empty LC_ALL is no LC_ALL
        {{"LC_ALL=C"}, false},
        {{"LC_ALL=POSIX", "LANG=C.UTF-8"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.empty() ? std::string("empty") : c.set.front());
        auto shown = test_support::run_on_terminal(
            test_support::in_bare_environment(c.set, {LUMSIFT_PATH, "/t", "歯医者", memo}), {});
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.shown, c.converted ? in_utf8(entry_17) : "");
        auto month = test_support::run_on_terminal(
            test_support::in_bare_environment(c.set, {DAYRILL_PATH, "/y90", "/m5"}), {});
        EXPECT_EQ(month.shown, c.converted ? in_utf8(test_support::may_1990()) : test_support::may_1990());
        auto pipe = test_support::run_program(
            test_support::in_bare_environment(c.set, {LUMSIFT_PATH, "/s", "会議", memo}));
        EXPECT_EQ(pipe.out, c.converted ? found(10, meeting) : "");
        auto raw = test_support::run_program(
            test_support::in_bare_environment(c.set, {LUMSIFT_PATH, "/s", kaigi, memo}));
        EXPECT_EQ(raw.out, found(10, meeting));
    }
}

// A file big enough for the parallel scan, whose stretches are written in
// pieces of any size: every character cut between two is shown whole.
TEST_F(terminal_e2e_test, a_big_file_read_in_stretches_is_shown_whole) {
    const std::string record = header(3, "Thu") + test_support::kenpo_kinenbi + "\r\n:\xb1" + kaigi + "\r\nEND\r\n\r\n";
    std::string big;
    while (big.size() < (9u << 20)) big += record;  // 憲法記念日, ｱ会議
    test_support::write_whole_file(memo, big);
    auto piped_run = piped("C.UTF-8", {LUMSIFT_PATH, "/t", "", memo});
    ASSERT_EQ(piped_run.status, 0);
    ASSERT_EQ(piped_run.out, big);
    auto r = test_support::run_on_terminal({LUMSIFT_PATH, "/t", "", memo}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.shown == in_utf8(big)) << "the terminal shows more or less than the memo";
}

// A broken character in the memo is one U+FFFD on the terminal and takes
// nothing after it, not even the ASCII byte of an unassigned pair; the pipe
// still gets the bytes.
TEST_F(terminal_e2e_test, a_broken_character_is_one_replacement) {
    const std::string line = ":" + kaigi +
                             "\x85\x40"
                             "x\x8c";
    std::string month = test_support::read_whole_file(memo);
    add_line(month, header(1, "Tue") + dash_line + "\r\n", line);
    test_support::write_whole_file(memo, month);
    auto r = test_support::run_on_terminal({LUMSIFT_PATH, "/s", "x", memo}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.shown, "# 1990/05/01  :会議\xef\xbf\xbd@x\xef\xbf\xbd\r\n");
    EXPECT_EQ(piped("C.UTF-8", {LUMSIFT_PATH, "/s", "x", memo}).out, found(1, line));
}
#endif

}  // namespace
