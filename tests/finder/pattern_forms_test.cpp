// The search for every form of a typed pattern, in each variant the
// processor runs and in the linear fallback alone, against a plain loop.
#include "finder/search/pattern_forms.h"

#include <gtest/gtest.h>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernels.h"
#include "tests/support/search_references.h"

namespace {

std::string code_bytes(memo_text::cp932_code code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
}

// A pattern made ready for the search.
struct ready_pattern {
    explicit ready_pattern(std::string text)
        : bytes(std::move(text)),
          forms(finder::forms_of_pattern(bytes)),
          prepared(finder::prepare_pattern(bytes, forms)) {}
    std::string bytes;
    finder::pattern_forms forms;
    finder::prepared_pattern prepared;
};

std::size_t offset_of(const char* hit, std::string_view text) {
    return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(hit - text.data());
}

// Every variant and the fallback alone give the reference's answer.
void expect_found_as_reference(const ready_pattern& p, std::string_view text) {
    std::size_t want = test_support::find_any_form(p.bytes, text);
    const char* begin = text.data();
    const char* end = begin + text.size();
    for (const auto& kernels : finder::available_search_kernels())
        ASSERT_EQ(offset_of(kernels.find_any_form(p.prepared, begin, end), text), want) << kernels.name;
    ASSERT_EQ(offset_of(finder::kernel_parts::find_any_form_linear(p.prepared, begin, end), text), want);
}

// Each code of each group, alone and between bytes of one form, finds each
// code of its group and no code of another, wherever the text has it.
TEST(pattern_forms_test, every_group_finds_each_of_its_codes) {
    for (const auto& group : memo_text::cp932_form_groups) {
        for (memo_text::cp932_code typed : group) {
            if (typed == 0) continue;
            for (std::string around : {"", "x"}) {
                ready_pattern p(around + code_bytes(typed) + around);
                ASSERT_EQ(p.forms.units.size(), 1u);
                for (memo_text::cp932_code stored : group) {
                    if (stored == 0) continue;
                    std::string text = std::string(40, 'q') + around + code_bytes(stored) + around + "q";
                    SCOPED_TRACE(testing::Message() << std::hex << typed << " finds " << stored);
                    ASSERT_EQ(test_support::find_any_form(p.bytes, text), 40u);
                    expect_found_as_reference(p, text);
                    // The same lead byte with a second byte of another character.
                    text[41 + around.size()] ^= 1;
                    expect_found_as_reference(p, text);
                }
            }
        }
    }
}

// Mixed forms in one pattern, and a match that starts on a second byte.
TEST(pattern_forms_test, any_mix_of_forms_is_found) {
    const struct {
        const char* pattern;
        const char* text;
        std::size_t at;
    } cases[] = {
        {"\xfb\xfc\x8b\xb4", "::\xee\xe0\x8b\xb4", 2},                       // 髙橋 stored as EE E0
        {"\xfb\xfc\x8b\xb4", "::\xfb\xfc\x8b\xb4", 2},                       // 髙橋 as typed
        {"\xfb\xfc\x8b\xb4", "::\xee\xe0\x8b\xb5", std::string_view::npos},  // 髙 and another kanji
        {"\xfa\x40\xfa\x41", "\xee\xef\xee\xf0", 0},                         // ⅰⅱ, each combination
        {"\xfa\x40\xfa\x41", "\xee\xef\xfa\x41", 0},
        {"\xfa\x40\xfa\x41", "\xfa\x40\xee\xf0", 0},
        {"\xfa\x40\xfa\x41", "\xfa\x40\xfa\x41", 0},
        {"\xfa\x40\xfa\x41", "\xee\xef\xfa\xf0", std::string_view::npos},  // no form of ⅱ is FA F0
        {"\x81\xe6", "a\x87\x9a", 1},                                      // ∵, each of its three codes
        {"\x81\xe6", "a\xfa\x5b", 1},
        {"\x81\xe6", "a\x81\xe6", 1},
        {"\xfa\x40", "\x88\xee\xef", 1},  // after a lead byte: a byte substring, as any pattern
        {"\xee\xef", "\xee\xfa\x40", 1},
    };
    for (const auto& c : cases) {
        ready_pattern p(c.pattern);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test_support::find_any_form(p.bytes, c.text), c.at);
        expect_found_as_reference(p, c.text);
    }
}

// A pattern whose characters have one code each is searched as its bytes:
// the prepared pattern has no forms, and the usual search runs.
TEST(pattern_forms_test, a_pattern_without_other_forms_is_its_bytes) {
    for (std::string pattern : {"", "a", "\x8d\x82\x8b\xb4", "\xfb", "x\xfa", "\x82\xa0"}) {
        ready_pattern p(pattern);
        EXPECT_TRUE(p.forms.units.empty());
        EXPECT_EQ(p.prepared.forms, nullptr);
    }
    // A lead byte that ends the pattern is a byte of its own.
    EXPECT_EQ(ready_pattern("a\xfb\xfc\xfb").forms.units.size(), 1u);
}

// A character of two forms in text that holds only one of them, hit after
// hit and with hits further and further apart: the value of the filter's
// first byte that never comes must not hide a hit past where it was looked for.
TEST(pattern_forms_test, a_form_the_text_never_holds) {
    ready_pattern p("\xfb\xfc");  // 髙, also EE E0
    ASSERT_EQ(p.prepared.forms->filter.first_count, 2u);
    for (std::size_t gap : {0u, 1u, 100u, 509u, 510u, 511u, 512u, 513u, 1021u, 1023u, 1024u, 1025u, 2047u, 4100u}) {
        std::string text;
        for (int i = 0; i < 5; ++i) text += std::string(gap, 'q') + "\xfb\xfc";
        text += std::string(gap, 'q');
        const char* begin = text.data();
        const char* end = begin + text.size();
        for (const auto& kernels : finder::available_search_kernels()) {
            std::size_t from = 0;
            for (int i = 0; i < 5; ++i) {
                std::size_t want = (gap + 2) * static_cast<std::size_t>(i) + gap;
                ASSERT_EQ(offset_of(kernels.find_any_form(p.prepared, begin + from, end), text), want)
                    << kernels.name << ": gap " << gap << ", hit " << i;
                from = want + 1;
            }
            ASSERT_EQ(kernels.find_any_form(p.prepared, begin + from, end), nullptr) << kernels.name << ": gap " << gap;
        }
    }
}

// Patterns and texts of characters with other codes and of bytes that cut
// them, in short patterns and long ones.
TEST(pattern_forms_test, random_patterns_agree_with_the_reference) {
    const std::vector<std::string> text_pieces = {
        "\xee\xef", "\xfa\x40", "\xee\xf0", "\xfa\x41", "\x81\xe6", "\x87\x9a", "\xfa\x5b", "\xfb\xfc",
        "\xee\xe0", "\x8b\xb4", "a",        "\xfa",     "\xee",     "\x40",     "\xef",     "\x87"};
    const std::vector<std::string> pattern_pieces = {"\xfa\x40", "\xee\xf0", "\x81\xe6", "\xfb\xfc", "\x8b\xb4", "a"};
    std::mt19937 rng(27);
    for (int round = 0; round < 6000; ++round) {
        std::string pattern;
        std::size_t pieces = 1 + rng() % (round % 10 == 0 ? 90 : 6);
        while (pieces-- > 0) pattern += pattern_pieces[rng() % pattern_pieces.size()];
        std::string text;
        std::size_t size = rng() % 600;
        // Mostly the pattern's own characters in other forms, now and then whole.
        while (text.size() < size) {
            if (rng() % 50 == 0) text += pattern;
            text += text_pieces[rng() % (round % 2 ? 6 : text_pieces.size())];
        }
        ready_pattern p(pattern);
        if (p.forms.units.empty()) continue;
        SCOPED_TRACE(round);
        expect_found_as_reference(p, text);
    }
}

// Every mix of the forms of the pattern's characters, each searched as
// plain bytes: an oracle that shares nothing with the search but the groups.
std::size_t first_of_every_mix(const std::string& pattern, std::span<const finder::form_unit> units,
                               std::string_view text) {
    std::size_t best = std::string_view::npos;
    std::vector<std::size_t> choice(units.size(), 0);
    for (;;) {
        std::string mix = pattern;
        for (std::size_t u = 0; u < units.size(); ++u) {
            memo_text::cp932_code code = memo_text::cp932_form_groups[units[u].group][choice[u]];
            mix.replace(units[u].offset, 2, code_bytes(code));
        }
        best = std::min(best, text.find(mix));
        std::size_t u = 0;
        for (; u < units.size(); ++u) {
            std::size_t forms = memo_text::cp932_form_groups[units[u].group][2] == 0 ? 2 : 3;
            if (++choice[u] < forms) break;
            choice[u] = 0;
        }
        if (u == units.size()) return best;
    }
}

// Random patterns of up to four characters with other codes, a lead byte
// ending some of them alone, in texts of those characters cut at every
// byte, some past the linear search's first window: each search variant,
// the fallback alone and the reference against every mix searched plainly.
TEST(pattern_forms_test, every_mix_searched_plainly_agrees) {
    const std::vector<std::string> pieces = {"\xee\xef", "\xfa\x40", "\x81\xe6", "\x87\x9a", "\xfa\x5b",
                                             "\xfb\xfc", "\xee\xe0", "\x8b\xb4", "a",        "\xfa",
                                             "\xee",     "\x40",     "\xe0",     "\n"};
    std::mt19937 rng(34);
    for (int round = 0; round < 3000; ++round) {
        std::string pattern;
        for (std::size_t n = 1 + rng() % 4; n > 0; --n) pattern += pieces[rng() % 8];
        if (rng() % 4 == 0) pattern += "\xfb";
        std::string text;
        std::size_t size = round % 10 == 0 ? 4000 + rng() % 600 : rng() % 300;
        while (text.size() < size) text += rng() % 40 == 0 ? pattern : pieces[rng() % pieces.size()];
        ready_pattern p(pattern);
        if (p.forms.units.empty()) continue;
        SCOPED_TRACE(round);
        ASSERT_EQ(test_support::find_any_form(p.bytes, text), first_of_every_mix(p.bytes, p.forms.units, text));
        expect_found_as_reference(p, text);
    }
}

// Where the linear search may slip: a match of one character or of
// thousands, one that starts on a character's second byte, a lead byte
// alone at the end of the text, and matches on each side of the edges of
// its windows, which double from 8 times the pattern's bytes and 4096.
TEST(pattern_forms_test, the_linear_search_at_its_edges) {
    auto i_mixed = [](std::size_t count, unsigned seed) {
        std::string run;
        for (std::size_t i = 0; i < count; ++i) run += (i * 7 + seed) % 3 ? "\xee\xef" : "\xfa\x40";
        return run;
    };
    std::string thousands;
    for (int i = 0; i < 3000; ++i) thousands += "\xfa\x40";
    const std::string one = "\xfb\xfc";  // 髙
    const struct {
        std::string pattern;
        std::string text;
    } cases[] = {
        {one, std::string(5000, 'q') + "\xee\xe0"},
        {one, "\xee\xee\xe0"},                   // on the second byte of EE EE
        {one, std::string(4200, 'q') + "\xee"},  // a lead byte alone at the end: no match
        {one + "\xfb", "q\xee\xe0\xfb"},         // a pattern that ends in a lead byte alone
        {one + "\xfb", "q\xee\xe0"},
        {one + "\xfb", std::string(4200, 'q') + "\xee\xe0\xfb\xfc"},
        {"a" + one, "\xee" + std::string("a\xfb\xfc")},  // after a lone lead byte
        {thousands, i_mixed(2999, 1) + "\xfa\x41" + i_mixed(3000, 2)},
        {thousands, i_mixed(2999, 1) + "\xfa\x41" + i_mixed(2999, 2)},
        {thousands, "\xee" + i_mixed(9000, 3)},  // every run of 3000 in a longer one
    };
    for (const auto& c : cases) {
        ready_pattern p(c.pattern);
        SCOPED_TRACE(c.text.substr(0, 40));
        expect_found_as_reference(p, c.text);
    }
    // A lead byte that ends the range, the byte past it completing a form: no match.
    ready_pattern taka(one);
    const std::string cut = std::string(4200, 'q') + "\xee\xe0";
    const char* cut_end = cut.data() + cut.size() - 1;
    EXPECT_EQ(finder::kernel_parts::find_any_form_linear(taka.prepared, cut.data(), cut_end), nullptr);
    for (const auto& kernels : finder::available_search_kernels())
        EXPECT_EQ(kernels.find_any_form(taka.prepared, cut.data(), cut_end), nullptr) << kernels.name;
    // One match, moved across the first window's end and the second's.
    const std::string pattern = "a\xfa\x40\xfb\xfc";
    ready_pattern p(pattern);
    const std::size_t window = 8 * pattern.size() + 4096;
    for (std::size_t edge : {window, 3 * window}) {
        for (std::size_t at = edge - pattern.size() - 2; at <= edge + 2; ++at) {
            std::string text(at, '\xee');  // lead bytes: the parse from each start differs
            text += "a\xee\xef\xee\xe0" + std::string(50, 'a');
            SCOPED_TRACE(at);
            ASSERT_EQ(test_support::find_any_form(pattern, text), at);
            expect_found_as_reference(p, text);
        }
    }
}

// The linear search passes text by windows of the pattern's length, tested
// by bytes that no form of the pattern takes. A match in the other forms of
// its characters, its stretch of the pattern's bytes one longer or not, set
// across the search's first windows and against the text's end; beside it
// stretches of the pattern's bytes one too short, and a lead byte alone at
// the end. Patterns of 41 characters, of 1001, and one ending in a lead byte.
TEST(pattern_forms_test, the_window_skip_at_its_edges) {
    auto repeated = [](std::string_view piece, std::size_t count) {
        std::string run;
        for (std::size_t i = 0; i < count; ++i) run += piece;
        return run;
    };
    const struct {
        std::string pattern, stored, short_of_it;  // as typed, in other forms, one byte short
    } patterns[] = {
        {repeated("\xfb\xfc", 40) + "\x93\x63", repeated("\xee\xe0", 40) + "\x93\x63",
         repeated("\xee\xe0", 40) + "\x93"},
        {repeated("\xfb\xfc", 1000) + "\x93\x63", repeated("\xee\xe0", 500) + repeated("\xfb\xfc", 500) + "\x93\x63",
         "\x63" + repeated("\xee\xe0", 1000)},
        {repeated("\xfa\x40", 40) + "\xfb", repeated("\xee\xef", 40) + "\xfb", repeated("\xee\xef", 39) + "\xfb"},
    };
    for (const auto& c : patterns) {
        ready_pattern p(c.pattern);
        const std::size_t size = c.pattern.size();
        const std::size_t window = 8 * size + 4096;
        for (std::size_t edge : {size + 1, window, window + size, 3 * window + size}) {
            // The match ending at the edge, or starting there; edge + size is where a window's run ends.
            for (std::size_t at : {edge - size - 1, edge - size, edge - size + 1, edge - 1, edge, edge + 1}) {
                if (at > edge + 1) continue;  // wrapped below 0
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::string_view before = std::array{"", "\x63", "\xe0\xee"}[k % 3];
                    const std::string_view after = std::array{"", "\xe0", "\xee", "q\xee"}[k];
                    if (at < before.size()) continue;
                    std::string text = c.short_of_it + "q";
                    if (text.size() + before.size() > at) text.clear();
                    text.resize(at - before.size(), 'q');
                    text += before;
                    text += c.stored;
                    text += after;
                    SCOPED_TRACE(testing::Message() << size << " bytes at " << at << " before " << before.size()
                                                    << " after " << after.size());
                    ASSERT_EQ(test_support::find_any_form(p.bytes, text), at);
                    expect_found_as_reference(p, text);
                    text += std::string(at % 7, 'q') + c.short_of_it;
                    expect_found_as_reference(p, text);
                }
            }
        }
    }
}

// Long patterns against text of few of their bytes, now and then the
// pattern in a mix of forms or a near miss: every variant and the fallback
// alone against the reference.
TEST(pattern_forms_test, long_patterns_in_text_of_few_of_their_bytes) {
    const std::vector<std::string> pattern_pieces = {"\xfb\xfc", "\xfa\x40", "\x8b\xb4", "a", "\x81\xe6"};
    const std::vector<std::string> filler = {"q", "zz", "\x88\x9f", "\r\n", "\xfb\xfc", "\xee", "\xee\xe0", "a"};
    std::mt19937 rng(35);
    for (int round = 0; round < 1500; ++round) {
        std::string pattern;
        for (std::size_t n = 20 + rng() % (round % 5 == 0 ? 400 : 40); n > 0; --n)
            pattern += pattern_pieces[rng() % pattern_pieces.size()];
        ready_pattern p(pattern);
        if (p.forms.units.empty()) continue;
        std::string text;
        const std::size_t size = rng() % (round % 3 == 0 ? 20000 : 2000);
        while (text.size() < size) {
            if (rng() % 60 == 0) {
                std::string mix = pattern;
                for (const auto& unit : p.forms.units) {
                    const auto& group = memo_text::cp932_form_groups[unit.group];
                    memo_text::cp932_code code = group[rng() % (group[2] == 0 ? 2 : 3)];
                    mix.replace(unit.offset, 2, code_bytes(code));
                }
                if (rng() % 3 == 0) mix[rng() % mix.size()] = 'q';  // a near miss
                text += mix;
            }
            text += filler[rng() % filler.size()];
        }
        SCOPED_TRACE(round);
        expect_found_as_reference(p, text);
    }
}

// Hundreds of characters of two forms against a long line of them mixed,
// each run one short of the pattern: the filter passes nearly every start,
// and every variant turns to the linear fallback and still finds the end.
TEST(pattern_forms_test, long_pattern_of_forms_on_a_line_of_near_misses) {
    std::mt19937 rng(28);
    std::string pattern, text;
    for (int i = 0; i < 300; ++i) pattern += "\xfa\x40";  // ⅰ
    auto some_i = [&](int count) {
        for (int i = 0; i < count; ++i) text += rng() % 2 ? "\xfa\x40" : "\xee\xef";
    };
    for (int run = 0; run < 200; ++run) {
        some_i(299);
        text += "\xfa\x41";  // ⅱ
    }
    std::size_t want = text.size();
    some_i(300);
    ready_pattern p(pattern);
    EXPECT_EQ(p.prepared.forms->filter.first_count, 2u);
    const char* begin = text.data();
    for (const auto& kernels : finder::available_search_kernels()) {
        EXPECT_EQ(offset_of(kernels.find_any_form(p.prepared, begin, begin + text.size()), text), want) << kernels.name;
        EXPECT_EQ(kernels.find_any_form(p.prepared, begin, begin + text.size() - 1), nullptr) << kernels.name;
    }
}

// The one-pass search of every variant against the plain loop and the first
// special byte: a pattern in its other form at each offset around the vector
// and round sizes, on filler the filter passes (the pattern's first form
// without its last byte) and on filler it never looks at, with a special
// byte just before it, inside it and just past it.
TEST(pattern_forms_test, one_pass_finds_the_hit_or_the_special_byte_before_it) {
    const std::string i_typed = "\xfa\x40", i_other = "\xee\xef", ta = "\x93\x63";  // ⅰ in both codes, 田
    std::string long_typed, long_other;
    for (int k = 0; k < 20; ++k) long_typed += i_typed, long_other += k % 2 ? i_typed : i_other;
    const std::array<std::array<std::string, 2>, 3> patterns{
        {{i_typed + ta, i_other + ta}, {i_typed + i_typed, i_other + i_typed}, {long_typed + ta, long_other + ta}}};
    for (const auto& [typed, stored] : patterns) {
        ready_pattern p(typed);
        for (const std::string& filler : {stored.substr(0, stored.size() - 1) + "q", std::string("q")})
            for (std::size_t at = 0; at < 300; ++at) {
                std::string plain;
                while (plain.size() < at) plain += filler;
                plain.resize(at);
                plain += stored + filler + filler;
                for (std::ptrdiff_t d = -2; d <= static_cast<std::ptrdiff_t>(stored.size()); ++d) {
                    for (char special : {'\r', '\x1a'}) {
                        std::string text = plain;
                        if (std::ptrdiff_t put = static_cast<std::ptrdiff_t>(at) + d; put >= 0)
                            text[static_cast<std::size_t>(put)] = special;
                        const char* begin = text.data();
                        const char* end = begin + text.size();
                        std::size_t found = test_support::find_any_form(p.bytes, text);
                        const char* want = found == std::string::npos ? nullptr : begin + found;
                        for (const auto& kernels : finder::available_search_kernels())
                            ASSERT_TRUE(test_support::one_pass_answer_holds(
                                kernels.find_any_form_or_special(p.prepared, begin, end), want, begin, end))
                                << kernels.name << ": pattern size " << typed.size() << " at " << at << " special "
                                << d;
                    }
                }
            }
    }
}

// Filler that every single byte of the filter passes but no pair of them
// (no lead byte of ⅰ before a second byte of ⅰ, no 田 whole): the rarest
// byte alone turns common and the whole filter takes over; a special byte
// and the hit past that, at each offset, are still found in order.
TEST(pattern_forms_test, one_pass_after_its_rarest_byte_turned_common) {
    const std::string filler = "\xfa\xfa\x63\x63\xee\xee\x93\x93\x40\x40\xef\xef";
    for (const std::string typed : {"\xfa\x40\x93\x63", "\xfa\x40\xfa\x40"}) {
        ready_pattern p(typed);
        std::string stored = "\xee\xef" + typed.substr(2);
        std::string plain;
        while (plain.size() < 6300) plain += filler;
        for (std::size_t at = 6000; at < 6300; ++at) {
            for (bool special : {false, true}) {
                std::string text = plain.substr(0, at) + stored + filler;
                if (special) text[at - 1 - at % 3] = at % 2 ? '\x1a' : '\r';
                const char* begin = text.data();
                const char* end = begin + text.size();
                std::size_t found = test_support::find_any_form(p.bytes, text);
                ASSERT_EQ(found, at);
                for (const auto& kernels : finder::available_search_kernels())
                    ASSERT_TRUE(test_support::one_pass_answer_holds(
                        kernels.find_any_form_or_special(p.prepared, begin, end), begin + found, begin, end))
                        << kernels.name << ": at " << at << " special " << special;
            }
        }
    }
}

}  // namespace
