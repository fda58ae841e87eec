// A typed pattern through the whole record scan: /t and /s, on one thread,
// in parallel stretches and in lines longer than the block, against the
// line-by-line model asking each line for any form of the pattern.
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "finder/search/search_pattern.h"
#include "tests/support/capture.h"
#include "tests/support/scan_model.h"
#include "tests/support/search_references.h"

namespace {

using finder::scan_mode;

const std::vector<std::string> pieces = {"\xee\xe0", "\xfb\xfc", "\x8b\xb4", "\xee\xef", "\xfa\x40", "\xee\xf0",
                                         "\xfa\x41", "\x81\xe6", "\x87\x9a", "\xfa\x5b", "\xfa",     "\x40",
                                         "a",        ":",        "\r\n",     "\n",       "\r\n\r\n"};

// Memo-like lines of the forms, their bytes cut apart, and line ends.
std::string random_forms_text(std::mt19937& rng, std::size_t size) {
    std::string text = "# 1990/05/01 (Tue) ---\r\n";
    while (text.size() < size) text += pieces[rng() % pieces.size()];
    return text;
}

void expect_model(scan_mode mode, const std::string& pattern, const std::string& text, test_support::scan_setup setup) {
    finder::search_pattern typed = finder::typed_pattern(pattern);
    ASSERT_FALSE(typed.forms.units.empty());
    auto holds = [&](std::string_view line) { return test_support::find_any_form(pattern, line) != std::string::npos; };
    auto got = test_support::scan_bytes(mode, typed, text, setup);
    ASSERT_EQ(got.result, finder::scan_result::ok);
    ASSERT_EQ(got.out, test_support::scan_model(mode, holds, text))
        << "piece " << setup.reader.piece_size << ", block " << setup.options.block_size
        << (test_support::in_stretches(setup) ? ", parallel" : "");
}

// How a round's text arrives: a pipe or a seekable source in pieces of up to
// `piece` bytes; every third round in blocks of `block` to `block` +
// `block_span` bytes, every third seekable one in parallel stretches of up to
// `stretch` bytes on one to four threads.
struct path_sizes {
    std::size_t piece, block, block_span, stretch;
};

test_support::scan_setup path_of_round(std::mt19937& rng, int round, path_sizes sizes) {
    test_support::scan_setup setup{.reader = {.piece_size = 1 + rng() % sizes.piece, .seekable = round % 2 == 0}};
    if (round % 3 == 0) setup.options.block_size = sizes.block + rng() % sizes.block_span;
    if (round % 3 == 1 && setup.reader.seekable) {
        setup.options = {.parallel_from = test_support::always_parallel,
                         .stretch_size = 1 + rng() % sizes.stretch,
                         .threads = 1 + static_cast<unsigned>(rng() % 4)};
    }
    return setup;
}

TEST(forms_scan_test, every_path_finds_every_form) {
    const std::string patterns[] = {"\xfb\xfc\x8b\xb4", "\xfa\x40\xfa\x41", "\x81\xe6", "\xfa\x40\xfa\x41\x81\xe6:",
                                    std::string(60, 'x').replace(0, 2, "\xfa\x40") + "\x81\xe6" + "\xfa\x40"};
    std::mt19937 rng(2727);
    for (int round = 0; round < 300; ++round) {
        std::string text = random_forms_text(rng, rng() % 3000);
        const std::string& pattern = patterns[static_cast<std::size_t>(round) % std::size(patterns)];
        // Lines taken piece by piece in short blocks.
        test_support::scan_setup setup = path_of_round(rng, round,
                                                       {.piece = 700, .block = 16, .block_span = 64, .stretch = 300});
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_model(mode, pattern, text, setup);
    }
}

// One line of many forms, far longer than the block, with the match at its end.
TEST(forms_scan_test, a_long_line_of_forms_finds_the_match_at_its_end) {
    std::string pattern, line;
    for (int i = 0; i < 100; ++i) pattern += "\xfa\x40";
    for (int i = 0; i < 20000; ++i) line += i % 99 == 98 ? "\xfa\x41" : i % 3 ? "\xee\xef" : "\xfa\x40";
    for (int i = 0; i < 100; ++i) line += i % 2 ? "\xee\xef" : "\xfa\x40";
    std::string text = "# 1990/05/01 (Tue) ---\r\n:" + line + "\r\n\r\n# 1990/05/02\r\n:" + line.substr(0, 100) +
                       "\r\n";
    for (bool seekable : {true, false}) {
        test_support::scan_setup setup{.reader = {.piece_size = 4096, .seekable = seekable},
                                       .options = {.block_size = 1024, .parallel_from = test_support::never_parallel}};
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_model(mode, pattern, text, setup);
    }
}

// Patterns of one character and of thousands, and one that ends in a lead
// byte alone, on lines whose last byte is a lead byte or that hold the
// pattern's characters cut at every byte, on every path of the scan.
TEST(forms_scan_test, patterns_of_one_character_and_of_thousands) {
    std::string thousands;
    for (int i = 0; i < 2500; ++i) thousands += i % 2 ? "\xfa\x40" : "\xee\xef";
    const std::string patterns[] = {"\xfb\xfc", "\xfb\xfc\xfb", thousands};
    std::mt19937 rng(3434);
    for (int round = 0; round < 60; ++round) {
        const std::string& pattern = patterns[static_cast<std::size_t>(round) % std::size(patterns)];
        std::string text = "# 1990/05/01 (Tue) ---\r\n";
        while (text.size() < 40000) {
            text += ':';
            for (std::size_t n = rng() % 3000; n > 0; --n)  // ⅰ in either code, a ⅱ among them now and then
                text += n % 1000 == 0 ? "\xfa\x41" : rng() % 2 ? "\xee\xef" : "\xfa\x40";
            if (rng() % 2 == 0) text += pattern;
            const char* ends[] = {"\xee\xe0\xfb", "\xee", "\xfb\xfc"};  // a lead byte alone, or 髙 without one
            text += ends[rng() % 3];
            text += rng() % 2 ? "\r\n" : "\n";
        }
        // Blocks shorter than the long lines.
        test_support::scan_setup setup = path_of_round(
            rng, round, {.piece = 5000, .block = 1024, .block_span = 4096, .stretch = 6000});
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_model(mode, pattern, text, setup);
    }
}

// Long patterns on notes with 髙 twice, once in each code, beside words
// with a few of the pattern's other bytes (c, the lead byte of 電): the
// filter passes enough starts to give up, and the linear search passes
// the rest of the text a window at a time. Now and then the whole pattern
// in mixed codes or one 髙 short of it; some lines end in a lead byte alone.
TEST(forms_scan_test, long_patterns_on_notes_of_few_of_their_bytes) {
    const char* const words[] = {"call", "\x93\x64\x98\x62", "lunch", "\x89\xef\x8b\x63", "10:00"};
    std::mt19937 rng(3535);
    for (int round = 0; round < 40; ++round) {
        const std::size_t count = round % 2 ? 1000 : 2000;  // long enough for the filter to give up
        std::string pattern;
        for (std::size_t i = 0; i < count; ++i) pattern += "\xfb\xfc";
        pattern += "\x93\x63";  // 田
        std::string text = "# 1990/05/01 (Tue) ---\r\n";
        while (text.size() < 30000) {
            text += ':';
            auto word = [&] { return std::string(words[rng() % std::size(words)]); };
            const bool nec_first = rng() % 2 == 0;  // 髙 once in each code
            text += (nec_first ? "\xee\xe0" : "\xfb\xfc") + word() + " " + (nec_first ? "\xfb\xfc" : "\xee\xe0") +
                    word();
            if (rng() % 50 == 0) {
                for (std::size_t i = count - rng() % 2; i > 0; --i) text += rng() % 2 ? "\xee\xe0" : "\xfb\xfc";
                text += "\x93\x63";
            }
            if (rng() % 4 == 0) text += "\xee";  // a lead byte alone at the end of the line
            text += rng() % 5 ? "\r\n" : "\r\n\r\n# 1990/05/02 (Wed) ---\r\n";
        }
        test_support::scan_setup setup = path_of_round(
            rng, round, {.piece = 5000, .block = 512, .block_span = 4096, .stretch = 6000});
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_model(mode, pattern, text, setup);
    }
}

}  // namespace
