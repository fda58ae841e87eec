// The block scanner against the line-by-line model on many random texts.
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "generator/month_listing.h"
#include "tests/capture.h"
#include "tests/scan_model.h"

namespace {

using finder::scan_mode;
using namespace std::string_literals;

// Bytes that matter to the scan, weighted so that records, CRs and the
// occasional Ctrl-Z all turn up.
std::string random_text(std::mt19937& rng) {
    static const std::string alphabet = "aaaabbbcc#  \n\n\n\r\r\0\x82\x9f\x40-/:"s;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::size_t size = std::uniform_int_distribution<std::size_t>(0, percent(rng) < 5 ? 600000 : 3000)(rng);
    std::string text;
    while (text.size() < size) {
        int roll = percent(rng);
        if (roll == 0) text += '\x1a';
        else if (roll < 3) text.append(std::uniform_int_distribution<std::size_t>(100, 700)(rng), 'a');
        else if (roll < 5) text += "\r\n\r\n";
        else text += alphabet[pick(rng)];
    }
    return text;
}

std::string random_pattern(std::mt19937& rng, const std::string& text) {
    std::uniform_int_distribution<std::size_t> percent(0, 99);
    std::size_t roll = percent(rng);
    if (roll < 5) return "";
    if (roll < 10) return "a\rb";
    if (text.empty() || roll < 20) return std::string(1 + percent(rng) % 3, "ab#\x82"[percent(rng) % 4]);
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
    return text.substr(at, 1 + percent(rng) % 6);
}

// A filled-in month as the generator writes it, with notes added.
std::string random_memo(std::mt19937& rng) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::string year = "/y" + std::to_string(1990 + percent(rng) % 40);
    std::string month = "/m" + std::to_string(1 + percent(rng) % 12);
    std::string_view arguments[] = {year, month};
    std::string listing;
    auto out = test_support::string_output(listing);
    generator::list_month(arguments, generator::year_month{2026, 12}, *out);
    platform::flush(*out);
    // A note after the first colon with nothing on it, in some entries.
    std::string text;
    const std::string entry_end = "END\r\n\r\n";
    for (std::size_t at = 0, next; (next = listing.find(entry_end, at)) != std::string::npos; at = next) {
        next += entry_end.size();
        std::string entry = listing.substr(at, next - at);
        if (percent(rng) < 30) entry.insert(entry.find(":\r\n") + 1, "meeting \x89\xef\x8b\x63 at 10");
        text += entry;
    }
    return text;
}

void expect_same(scan_mode mode, const std::string& pattern, const std::string& text,
                 const test_support::scan_setup& setup) {
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    ASSERT_EQ(got.result, finder::scan_result::end_of_text);
    ASSERT_EQ(got.out, test_support::scan_model(mode, pattern, text))
        << "pattern size " << pattern.size() << ", text size " << text.size() << ", piece " << setup.piece_size
        << ", block " << setup.block_size << (setup.seekable ? ", seekable" : ", a pipe")
        << (setup.parallel ? ", stretch " + std::to_string(setup.stretch_size) + ", threads " +
                                 std::to_string(setup.threads) : "")
        << (setup.through_file ? ", from a file" : "");
}

// Reads of every size; a small block in a third of the cases, so that lines
// taken piece by piece turn up in small texts, from a file or from a pipe.
test_support::scan_setup random_setup(std::mt19937& rng, std::size_t largest_piece) {
    test_support::scan_setup setup;
    setup.piece_size = std::uniform_int_distribution<std::size_t>(1, largest_piece)(rng);
    if (rng() % 3 == 0) setup.block_size = std::uniform_int_distribution<std::size_t>(16, 400)(rng);
    setup.seekable = rng() % 2 == 0;
    return setup;
}

TEST(differential_test, random_texts_match_the_model) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 1500; ++round) {
        std::string text = random_text(rng);
        std::string pattern = random_pattern(rng, text);
        auto setup = random_setup(rng, 70000);
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            expect_same(mode, pattern, text, setup);
    }
}

TEST(differential_test, generated_memos_match_the_model) {
    std::mt19937 rng(1990);
    const char* patterns[] = {"(Sun)", "05/03", "\x89\xef\x8b\x63", "meeting", ":", "", "END", "# 19", " ("};
    for (int round = 0; round < 60; ++round) {
        std::string text = random_memo(rng);
        test_support::scan_setup setup{static_cast<std::size_t>(1 + round * 97)};
        if (round % 3 == 1) setup.block_size = 40 + static_cast<std::size_t>(round);  // the headers are 58 bytes
        setup.seekable = round % 2 == 0;
        for (const char* pattern : patterns)
            for (scan_mode mode : {scan_mode::title, scan_mode::string})
                expect_same(mode, pattern, text, setup);
    }
}

// Long memos that are mostly clean, with a few lone CRs, CR-only lines and
// Ctrl-Zs dropped in: blocks scanned as read meet blocks that need cleaning.
TEST(differential_test, long_memos_with_scattered_special_bytes) {
    std::mt19937 rng(7);
    const char* patterns[] = {"(Sun)", "meeting", "\x89\xef\x8b\x63", ":", "", "0/1", "ing at"};
    const char* specials[] = {"\r", "\r\r", "\r\n\r\r\n", "\x1a", "\n\r\n", "\r\r\r\n"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 700000) text += random_memo(rng);
        int drops = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < drops; ++i) {
            std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
            text.insert(at, specials[std::uniform_int_distribution<std::size_t>(0, 5)(rng)]);
        }
        const char* pattern = patterns[round % 7];
        test_support::scan_setup setup{round % 3 == 0 ? std::size_t{4099} : std::size_t{1} << 20};
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            expect_same(mode, pattern, text, setup);
    }
}

// Long lines against small blocks: every line is taken piece by piece, with
// patterns that cross the cuts, CRs and Ctrl-Zs inside the lines.
TEST(differential_test, lines_longer_than_the_block) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::size_t lines = rng() % 8;
        for (std::size_t i = 0; i < lines; ++i) {
            std::size_t size = rng() % 4 == 0 ? 0 : rng() % 300;
            for (std::size_t j = 0; j < size; ++j) text += "aab\r"[rng() % (j % 50 == 0 ? 4 : 3)];
            if (rng() % 40 == 0) text += '\x1a';
            text += rng() % 2 ? "\r\n" : "\n";
        }
        if (!text.empty() && rng() % 2) text.pop_back();
        std::string pattern = round % 9 == 0 ? "" : std::string(1 + rng() % 12, 'a') + (rng() % 2 ? "b" : "");
        test_support::scan_setup setup;
        setup.piece_size = 1 + rng() % 100;
        setup.block_size = 16 + rng() % 64;
        setup.seekable = round % 2 == 0;
        setup.fail_after_text = round % 5 == 0 && text.find('\x1a') != std::string::npos;
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            expect_same(mode, pattern, text, setup);
    }
}

// The parallel scan with stretches so small that their cuts fall
// everywhere: inside a CR LF, a pattern, next to empty lines and Ctrl-Zs.
// One thread and several must give the model's bytes.
TEST(differential_test, parallel_stretches_match_the_model) {
    std::mt19937 rng(13);
    for (int round = 0; round < 500; ++round) {
        std::string text = round % 2 ? random_text(rng) : random_memo(rng);
        if (text.size() > 20000) text.resize(20000);
        std::string pattern = random_pattern(rng, text);
        test_support::scan_setup setup = random_setup(rng, 5000);
        setup.block_size = std::uniform_int_distribution<std::size_t>(16, 4000)(rng);
        setup.seekable = true;
        setup.parallel = true;
        setup.stretch_size = 1 + rng() % (round % 3 == 0 ? 8 : 400);
        setup.held_output = round % 2 ? 0 : rng() % 300;  // stretches wait for their turn to write
        setup.through_file = round % 4 == 1;  // read by offset through the system's file input
        for (unsigned threads : {1u, 3u}) {
            setup.threads = threads;
            for (scan_mode mode : {scan_mode::title, scan_mode::string})
                expect_same(mode, pattern, text, setup);
        }
    }
}

// A file past the size where the parallel scan takes over, read through the
// system's file input with the stretches and threads the program chooses.
TEST(differential_test, big_file_in_the_programs_own_stretches_matches_the_model) {
    std::mt19937 rng(18);
    std::string text;
    while (text.size() < (9u << 20)) text += random_memo(rng);
    test_support::scan_setup setup;
    setup.parallel = true;
    setup.through_file = true;
    expect_same(scan_mode::title, "(Sun)", text, setup);
    expect_same(scan_mode::string, "\x89\xef", text, setup);  // 会, of 会議 in the notes
    expect_same(scan_mode::string, "", text, setup);
}

}  // namespace
