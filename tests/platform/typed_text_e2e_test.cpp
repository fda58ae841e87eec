// Nothing but what was typed: a character with no bytes in code page 932
// finds nothing, an argument holding a control character stands as its
// bytes, typed text that no converter can read is a usage failure, and an
// EUC-JP terminal is spoken to in Microsoft's forms. Under Wine the same
// arguments reach the Windows build as wide text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/memo_bytes.h"
#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string title = "# 1990/05/03 (Thu) -";
const std::string kinenbi_line = ":" + test_support::kenpo_kinenbi;  // :憲法記念日
const std::string signs_line = ":\x81\x7c\x81\x61\x81\x91\x81\x92\x81\xca\x81\x60\x87\x40\x87\x54\x87\x8d";
// :－∥￠￡￢～①Ⅰ㈱
const std::string c1_line = "x\xc2\x85y";                       // U+0085 in UTF-8, as bytes in the memo
const std::string single_bytes_line = ":\x80\xa0\xfd\xfe\xff";  // what Windows maps U+0080, U+F8F0-U+F8F3 to

std::string found(const std::string& line) { return "# 1990/05/03  " + line + "\r\n"; }

class typed_text_e2e_test : public ::testing::Test {
protected:
    void SetUp() override {
        memo = folder.path() + "/memo.txt";
        test_support::write_whole_file(memo, title + "\r\n" + kinenbi_line + "\r\n" + signs_line + "\r\n" + c1_line +
                                                 "\r\n" + single_bytes_line + "\r\nEND\r\n\r\n");
    }
    // lumsift /s PATTERN on the memo, into a pipe, in `locale` (none: the
    // test binary's own, C, or Wine's UTF-8).
    test_support::run_result search(const std::string& pattern, const char* locale = nullptr) {
        test_support::run_options options;
        if (locale != nullptr) options.environment = {std::string("LC_ALL=") + locale};
        return test_support::run_program({LUMSIFT_PATH, "/s", pattern, memo}, options);
    }
    test_support::temp_dir folder;
    std::string memo;
};

#if defined(MEMO_UNDER_WINE)
const char* const utf8 = nullptr;  // Wine reads the arguments as UTF-8 in its own locale
#else
const char* const utf8 = "C.UTF-8";
#endif

// The C library's converter drops the tag characters without a word: a
// pattern of them, or one with a tag character inside a word, would be the
// empty pattern or another word.
TEST_F(typed_text_e2e_test, a_character_with_no_bytes_finds_nothing) {
#if defined(MEMO_UNDER_EMULATOR) && !defined(MEMO_UNDER_WINE)
    GTEST_SKIP() << "the cross-built C library under the emulator has no CP932 converter";
#endif
    const std::string golden = GOLDEN_DIR "/may1990.txt";
    for (const char* pattern : {"\U000E0041", "記念\U000E0020日", "\U000E007F"}) {
        SCOPED_TRACE(pattern);
        test_support::run_options options;
        if (utf8 != nullptr) options.environment = {std::string("LC_ALL=") + utf8};
        auto r = test_support::run_program({LUMSIFT_PATH, "/s", pattern, golden}, options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(search("記念日", utf8).out, found(kinenbi_line));
}

// A typed pattern longer than a piece of the conversion (a few thousand
// characters) is read whole: one more character, or a tag character the
// converter drops past the first piece, finds nothing.
TEST_F(typed_text_e2e_test, a_long_typed_pattern_is_read_whole) {
#if defined(MEMO_UNDER_EMULATOR) && !defined(MEMO_UNDER_WINE)
    GTEST_SKIP() << "the cross-built C library under the emulator has no CP932 converter";
#endif
    std::string line = ":", days;
    for (int i = 0; i < 2500; ++i) {
        line += "\x93\xfa";  // 日
        days += "日";
    }
    line += "\x8b\x4c";  // 記
    test_support::write_whole_file(memo, title + "\r\n" + line + "\r\nEND\r\n\r\n");
    EXPECT_EQ(search(days + "記", utf8).out, found(line));
    EXPECT_EQ(search(days + "日記", utf8).out, "");
    std::string tagged = days;
    tagged.insert(3 * 2300, "\U000E0041");
    EXPECT_EQ(search(tagged + "記", utf8).out, "");
}

#if defined(MEMO_UNDER_WINE)
// The system's table gives U+0080 and U+F8F0-U+F8F3 single bytes that the
// code page leaves unassigned: they have no form, as on Linux.
TEST_F(typed_text_e2e_test, windows_gives_unassigned_single_bytes_no_form) {
    for (const char* pattern : {"\u0080", "\uf8f0", "\uf8f1\uf8f2\uf8f3", ":\u0080"}) {
        SCOPED_TRACE(pattern);
        auto r = search(pattern);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
    }
}
#else
// Nobody types a C1 control: an argument that holds one is raw bytes from a
// script. In EUC-JP raw 記念 (0x8b 'L' 0x94 'O') is valid text made of
// controls; it finds what it finds in the C locale.
TEST_F(typed_text_e2e_test, an_argument_with_a_control_character_stands_as_its_bytes) {
    auto r = search(c1_line, "C.UTF-8");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, found(c1_line));
    if (!test_support::has_locale("ja_JP.eucJP")) GTEST_SKIP() << "this system has no ja_JP.eucJP locale";
    for (const std::string& pattern : {std::string("\x8b\x4c\x94\x4f"), test_support::kenpo}) {  // 記念, 憲法
        auto in_c = search(pattern, "C");
        auto in_euc = search(pattern, "ja_JP.eucJP");
        EXPECT_EQ(in_c.out, found(kinenbi_line));
        EXPECT_EQ(in_euc.status, 0);
        EXPECT_EQ(in_euc.out, in_c.out);
    }
}

// A program run with no converter to open, and the locale `locale`.
std::vector<std::string> without_converters(const char* locale) {
    return {"LD_PRELOAD=" ICONV_FAILS_PRELOAD, std::string("LC_ALL=") + locale};
}

// Typed text that no converter can read is a usage failure: its bytes would
// be a guess, and 日 as UTF-8 (E6 97 A5) is 譌･ in code page 932. ASCII
// needs no converter, and a terminal without one is given the bytes.
TEST_F(typed_text_e2e_test, typed_text_without_a_converter_is_a_usage_failure) {
#if defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "a preloaded library does not reach a program under an emulator";
#endif
    test_support::write_whole_file(memo, title + "\r\n:\xe6\x97\xa5\r\n:05/03\r\nEND\r\n\r\n");
    test_support::run_options utf8_run;
    utf8_run.environment = without_converters("C.UTF-8");
    auto typed = test_support::run_program({LUMSIFT_PATH, "/s", "日", memo}, utf8_run);
    EXPECT_EQ(typed.status, 1);
    EXPECT_EQ(typed.out, test_support::lumsift_usage);
    // Where no locale was chosen typed text is UTF-8, and a failure too.
    auto bare_run = [&](const std::string& pattern) {
        return test_support::run_program(test_support::in_bare_environment({"LD_PRELOAD=" ICONV_FAILS_PRELOAD},
                                                                           {LUMSIFT_PATH, "/s", pattern, memo}));
    };
    auto bare = bare_run("日");
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(bare.out, test_support::lumsift_usage);
    auto bare_c1 = bare_run("\xe6\x97\xa5\xc2\x85");
    EXPECT_EQ(bare_c1.status, 0);                   // 日 and a C1 control: bytes, not typed text
    if (test_support::has_locale("ja_JP.eucJP")) {  // where the locale's own decoder needs a converter too
        test_support::run_options euc;
        euc.environment = without_converters("ja_JP.eucJP");
        auto r = test_support::run_program({LUMSIFT_PATH, "/s", "\xc6\xfc", memo}, euc);  // 日 typed in EUC-JP
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, test_support::lumsift_usage);
    }
    auto ascii = test_support::run_program({LUMSIFT_PATH, "/s", ":05", memo}, utf8_run);
    EXPECT_EQ(ascii.status, 0);
    EXPECT_EQ(ascii.out, found(":05/03"));
    auto shown = test_support::run_on_terminal({DAYRILL_PATH, "/y90", "/m5"}, without_converters("C.UTF-8"));
    EXPECT_FALSE(shown.timed_out);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.shown, test_support::read_whole_file(GOLDEN_DIR "/may1990.txt"));
}

// An EUC-JP terminal gets Microsoft's forms (EUC-JP-MS), which plain EUC-JP
// lacks: －‖¢£¬〜①Ⅰ㈱ show as iconv gives them, and typed they find the line.
TEST_F(typed_text_e2e_test, an_euc_jp_terminal_shows_microsofts_forms) {
#if defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "the cross-built C library under the emulator has no EUC-JP-MS converter";
#endif
    if (!test_support::has_locale("ja_JP.eucJP")) GTEST_SKIP() << "this system has no ja_JP.eucJP locale";
    const std::string shown = test_support::iconv_from_cp932(found(signs_line), "EUC-JP-MS");
    const std::string typed = test_support::iconv_from_cp932(signs_line.substr(1), "EUC-JP-MS");
    auto on_terminal = test_support::run_on_terminal({LUMSIFT_PATH, "/s", typed, memo}, {"LC_ALL=ja_JP.eucJP"});
    EXPECT_EQ(on_terminal.status, 0);
    EXPECT_EQ(on_terminal.shown, shown);
    EXPECT_EQ(search(typed, "ja_JP.eucJP").out, found(signs_line));
    EXPECT_EQ(search("\xad\xa1", "ja_JP.eucJP").out, found(signs_line));  // ① typed in EUC-JP
}
#endif

}  // namespace
