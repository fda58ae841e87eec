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
    std::uniform_int_distribution<int> percent(0, 99);
    int roll = percent(rng);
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
    generator::list_month(arguments, {2026, 12}, *out);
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

void expect_same(scan_mode mode, const std::string& pattern, const std::string& text, std::size_t piece) {
    auto got = test_support::scan_bytes(mode, pattern, text, piece);
    ASSERT_EQ(got.result, finder::scan_result::end_of_text);
    ASSERT_EQ(got.out, test_support::scan_model(mode, pattern, text))
        << "pattern size " << pattern.size() << ", text size " << text.size() << ", piece " << piece;
}

TEST(differential_test, random_texts_match_the_model) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 1500; ++round) {
        std::string text = random_text(rng);
        std::string pattern = random_pattern(rng, text);
        std::size_t piece = std::uniform_int_distribution<std::size_t>(1, 70000)(rng);
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            expect_same(mode, pattern, text, piece);
    }
}

TEST(differential_test, generated_memos_match_the_model) {
    std::mt19937 rng(1990);
    const char* patterns[] = {"(Sun)", "05/03", "\x89\xef\x8b\x63", "meeting", ":", "", "END", "# 19", " ("};
    for (int round = 0; round < 60; ++round) {
        std::string text = random_memo(rng);
        for (const char* pattern : patterns)
            for (scan_mode mode : {scan_mode::title, scan_mode::string})
                expect_same(mode, pattern, text, 1 + round * 97);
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
        std::size_t piece = round % 3 == 0 ? 4099 : 1 << 20;
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            expect_same(mode, pattern, text, piece);
    }
}

}  // namespace
