// The block scanner against the line-by-line model on many random texts.
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "generator/calendar.h"
#include "generator/day_entry.h"
#include "generator/holidays.h"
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

// A filled-in month as the generator lays it out, with notes and edits.
std::string random_memo(std::mt19937& rng) {
    std::uniform_int_distribution<int> percent(0, 99);
    auto year = static_cast<std::int16_t>(1990 + percent(rng) % 40);
    auto month = static_cast<std::int16_t>(1 + percent(rng) % 12);
    std::int16_t weekday = generator::first_weekday(*generator::days_before_month(year, month));
    std::string text;
    for (std::int16_t day = 1; day <= generator::month_days[month]; ++day) {
        char entry[generator::day_entry_capacity];
        std::size_t size = generator::format_day_entry(
            {year, month, day, generator::weekday_name(weekday),
             generator::holiday_name(static_cast<std::int16_t>(month * 100 + day))}, entry);
        std::string_view lines(entry, size);
        std::size_t note_at = percent(rng) < 30 ? lines.find(":\n") + 1 : std::string_view::npos;
        for (std::size_t at = 0; at < lines.size(); ++at) {
            if (at == note_at) text += "meeting \x89\xef\x8b\x63 at 10";
            if (lines[at] == '\n') text += '\r';
            text += lines[at];
        }
        weekday = static_cast<std::int16_t>((weekday + 1) % 7);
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
