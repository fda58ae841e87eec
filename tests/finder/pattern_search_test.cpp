// Every search variant the processor runs, against references built another
// way, on random buffers of every length around the vector widths.
#include "finder/search/pattern_search.h"
#include "finder/search/search_isa.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scan_model.h"
#include "tests/support/search_references.h"

namespace {

std::string cr_lf_as_line_feed(std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// The first byte the reading rules act on, from the model's cleaning: the
// shortest stretch from `from` that the model reads otherwise than as its
// raw bytes with each CR LF taken for a line feed. A CR is judged together
// with the line feed after it, where one follows.
const char* reference_special(const char* from, const char* end) {
    for (const char* at = from; at < end; ++at) {
        std::string stretch(from, at + 1);
        if (*at == '\r' && at + 1 < end && at[1] == '\n') stretch += '\n';
        if (test_support::clean_text(stretch) != cr_lf_as_line_feed(stretch)) return at;
    }
    return nullptr;
}

std::string repeat(std::string_view piece, std::size_t times) {
    std::string all;
    while (times-- > 0) all += piece;
    return all;
}

std::string random_buffer(std::mt19937& rng, std::size_t size, const std::string& alphabet) {
    std::string bytes(size, 'a');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    return bytes;
}

TEST(pattern_search_test, find_pattern_agrees_with_string_find) {
    std::mt19937 rng(11);
    for (int round = 0; round < 20000; ++round) {
        std::string text = random_buffer(rng, rng() % 300, "aab\xe3\r\n\x1a");
        std::string pattern = random_buffer(rng, rng() % 5, round % 2 ? "ab" : "a\xe3");
        std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        std::string_view rest = std::string_view(text).substr(from);
        auto prepared = finder::prepare_pattern(pattern);
        std::size_t expected = rest.find(pattern);
        for (const auto& kernels : finder::available_search_kernels()) {
            const char* hit = kernels.find_pattern(prepared, rest.data(), rest.data() + rest.size());
            ASSERT_EQ(hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(hit - rest.data()), expected)
                << kernels.name << ": text size " << text.size() << " from " << from << " pattern " << pattern;
        }
    }
}

TEST(pattern_search_test, special_bytes_and_empty_lines_agree_with_references) {
    std::mt19937 rng(12);
    for (int round = 0; round < 20000; ++round) {
        std::string text = random_buffer(rng, rng() % 300, "aaaaaaab\r\n\n\x1a");
        std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        const char* begin = text.data() + from;
        const char* end = text.data() + text.size();
        // Empty-line search runs on complete lines from a line start.
        std::string lines = text.substr(0, text.rfind('\n') + 1);
        const char* lines_end = lines.data() + lines.size();
        finder::empty_line want = test_support::reference_empty_line(lines.data(), lines_end);
        for (const auto& kernels : finder::available_search_kernels()) {
            SCOPED_TRACE(kernels.name);
            ASSERT_EQ(kernels.find_special_byte(begin, end), reference_special(begin, end)) << round;
            if (lines.empty()) continue;
            finder::empty_line got = kernels.find_empty_line(lines.data(), lines_end);
            ASSERT_EQ(got.start, want.start) << round;
            ASSERT_EQ(got.all_cr_lf, want.all_cr_lf) << round;
        }
    }
}

// The pattern and the special bytes in one pass: hits before, at, inside
// and after a special byte, a Ctrl-Z in the pattern, on every length of text
// around the rounds of each variant.
TEST(pattern_search_test, one_pass_agrees_with_both_searches) {
    std::mt19937 rng(15);
    for (int round = 0; round < 30000; ++round) {
        bool rare_specials = round % 2 == 0;
        std::string text = random_buffer(rng, rng() % 600, rare_specials ? "aab\xe3\n\r\n" : "aab\xe3\r\n\x1a");
        if (rare_specials && !text.empty() && rng() % 3 == 0) text[rng() % text.size()] = rng() % 2 ? '\r' : '\x1a';
        std::string pattern = random_buffer(rng, 1 + rng() % 4, round % 3 == 0 ? "ab\x1a" : "a\xe3");
        std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        std::string_view rest = std::string_view(text).substr(from);
        const char* begin = rest.data();
        const char* end = begin + rest.size();
        std::size_t expected = rest.find(pattern);
        const char* hit = expected == std::string_view::npos ? nullptr : begin + expected;
        auto prepared = finder::prepare_pattern(pattern);
        for (const auto& kernels : finder::available_search_kernels()) {
            finder::hit_or_special got = kernels.find_pattern_or_special(prepared, begin, end);
            ASSERT_TRUE(test_support::one_pass_answer_holds(got, hit, begin, end))
                << kernels.name << ": round " << round << " text size " << rest.size() << " pattern " << pattern;
        }
    }
}

// The first variant whose one-pass answer on `text` string find does not
// bear out, or null.
const char* one_pass_fails_in(const finder::prepared_pattern& prepared, const std::string& text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    std::size_t found = text.find(prepared.bytes);
    const char* want = found == std::string::npos ? nullptr : begin + found;
    for (const auto& kernels : finder::available_search_kernels())
        if (!test_support::one_pass_answer_holds(kernels.find_pattern_or_special(prepared, begin, end), want, begin,
                                                 end))
            return kernels.name;
    return nullptr;
}

// A pattern whose rarest byte stands at each offset around the round sizes,
// that byte tested alone (past the first rounds, which the pair filter
// takes: 2.5 KiB of lines come first): a lone CR or a Ctrl-Z at every position
// of a stretch of CR LF lines and of line feed ones (where no CR LF makes a
// round be done again), before, inside and after a hit, and between a
// round's starts and the rarest bytes tested with them; decoys of the
// rarest byte make rounds that the pair filter must pass over.
TEST(pattern_search_test, one_pass_with_the_rarest_byte_at_each_offset) {
    constexpr std::size_t offsets[] = {0, 1, 31, 32, 33, 64, 127, 128, 129};
    for (std::size_t offset : offsets) {
        std::string pattern = std::string(offset, 'e') + "\xe3" + "e";
        auto prepared = finder::prepare_pattern(pattern);
        ASSERT_EQ(prepared.rare_offset, offset);
        for (const char* line_end : {"\r\n", "\n"}) {
            const std::string line = std::string(21, 'e') + line_end;
            const std::string before = repeat(line, 2560 / line.size() + 1);
            for (std::size_t hit : {std::string::npos, std::size_t{40}, std::size_t{101}, std::size_t{200}}) {
                std::string text = before + repeat(line, 12);
                for (std::size_t decoy = before.size() + 7; decoy < text.size(); decoy += 150) text[decoy] = '\xe3';
                if (hit != std::string::npos) text.replace(before.size() + hit, pattern.size(), pattern);
                for (char special : {'\r', '\x1a'}) {
                    for (std::size_t at = before.size(); at < text.size(); ++at) {
                        const char was = std::exchange(text[at], special);
                        const char* fails = one_pass_fails_in(prepared, text);
                        ASSERT_EQ(fails, nullptr)
                            << fails << ": offset " << offset << " hit " << hit << " special at " << at;
                        text[at] = was;
                    }
                }
            }
        }
    }
}

TEST(pattern_search_test, last_line_feed_at_each_edge) {
    const std::string a40(40, 'a');
    struct {
        const char* name;
        std::string text;
        std::size_t want;
    } cases[] = {
        {"nothing", "", std::string::npos},       {"only_a_line_feed", "\n", 0},
        {"no_line_feed", a40, std::string::npos}, {"in_the_first_byte", "\n" + a40, 0},
        {"in_the_last_byte", a40 + "\n", 40},     {"the_later_of_two_in_one_vector", "a\na\n" + a40, 3},
        {"a_cr_lf", a40 + "\r\n\r", 41},
    };
    for (const auto& c : cases) {
        const char* begin = c.text.data();
        for (const auto& kernels : finder::available_search_kernels()) {
            SCOPED_TRACE(std::string(c.name) + " " + kernels.name);
            const char* lf = kernels.find_last_line_feed(begin, begin + c.text.size());
            EXPECT_EQ(lf == nullptr ? std::string::npos : static_cast<std::size_t>(lf - begin), c.want);
        }
    }
}

// Line feeds sparse and dense, at every distance from either end of buffers
// around the vector widths.
TEST(pattern_search_test, last_line_feed_agrees_with_reverse_find) {
    std::mt19937 rng(13);
    for (int round = 0; round < 20000; ++round) {
        std::string text = random_buffer(rng, rng() % 300, round % 2 ? "aaaaaaaaaaaaaaaaaaaaaaaaaaa\n" : "a\r\n\x1a");
        std::size_t from = text.empty() ? 0 : rng() % (text.size() + 1);
        std::string_view rest = std::string_view(text).substr(from);
        std::size_t want = rest.rfind('\n');
        for (const auto& kernels : finder::available_search_kernels()) {
            const char* lf = kernels.find_last_line_feed(rest.data(), rest.data() + rest.size());
            ASSERT_EQ(lf == nullptr ? std::string_view::npos : static_cast<std::size_t>(lf - rest.data()), want)
                << kernels.name << ": text size " << text.size() << " from " << from;
        }
    }
}

// Patterns in buffers of exactly their size, so that the sanitizers see any
// read past the end; the fuzzer once found one for the empty pattern.
TEST(pattern_search_test, preparing_reads_only_the_pattern) {
    for (std::size_t size = 0; size < 5; ++size) {
        std::unique_ptr<char[]> bytes(new char[size + 1]);
        char* pattern = bytes.get() + 1;  // the size bytes at the end of the buffer
        std::memset(pattern, '\xe3', size);
        auto prepared = finder::prepare_pattern({pattern, size});
        EXPECT_LT(prepared.rare_offset, std::max<std::size_t>(size, 1));
        std::string text = "ab" + std::string(size, '\xe3');
        EXPECT_EQ(finder::find_pattern(prepared, text.data(), text.data() + text.size()),
                  size == 0 ? text.data() : text.data() + 2);
    }
}

// A text thick with the pattern's rarest byte, and with CRs: the portable
// search jumps from one to the next, the vector ones test them in bulk.
TEST(pattern_search_test, texts_thick_with_the_bytes_searched_for) {
    struct {
        std::string text;
        std::size_t hit, special;
    } cases[] = {
        {std::string(5000, '\xe3') + "\xe3Q", 5000, std::string::npos},
        {std::string(3000, '\xe3') + "\r" + std::string(3000, '\xe3') + "\xe3Q", 6001, 3000},
        {std::string(4000, '\xe3') + "\x1a\xe3Q", 4001, 4000},
        {repeat("\r\n", 3000) + "\r\r\n\xe3Q", 6003, 6000},
        {repeat("\r\n", 3000) + "\xe3Q\r", 6000, 6002},
    };
    auto prepared = finder::prepare_pattern("\xe3Q");
    for (const auto& c : cases) {
        const char* begin = c.text.data();
        const char* end = begin + c.text.size();
        auto at = [&](std::size_t offset) { return offset == std::string::npos ? nullptr : begin + offset; };
        for (const auto& kernels : finder::available_search_kernels()) {
            EXPECT_EQ(kernels.find_pattern(prepared, begin, end), at(c.hit)) << kernels.name;
            EXPECT_EQ(kernels.find_special_byte(begin, end), at(c.special)) << kernels.name;
            EXPECT_TRUE(test_support::one_pass_answer_holds(kernels.find_pattern_or_special(prepared, begin, end),
                                                            at(c.hit), begin, end))
                << kernels.name;
        }
    }
}

// The fallback the filters turn to must agree with string find on texts
// thick with near misses: small alphabets, periodic patterns.
TEST(pattern_search_test, linear_search_agrees_with_string_find) {
    std::mt19937 rng(14);
    for (int round = 0; round < 30000; ++round) {
        const char* alphabet = round % 3 == 0 ? "ab" : round % 3 == 1 ? "aab" : "abc\xff";
        std::string text = random_buffer(rng, rng() % 200, alphabet);
        std::string pattern = random_buffer(rng, 2 + rng() % 8, alphabet);
        if (round % 5 == 0) pattern = pattern.substr(0, 1 + rng() % pattern.size()) + pattern;  // periodic
        if (pattern.size() < 2) pattern += 'a';
        auto prepared = finder::prepare_pattern(pattern);
        const char* hit = finder::kernel_parts::find_pattern_linear(prepared, text.data(), text.data() + text.size());
        std::size_t expected = text.find(pattern);
        ASSERT_EQ(hit == nullptr ? std::string::npos : static_cast<std::size_t>(hit - text.data()), expected)
            << "text " << text << " pattern " << pattern;
    }
}

// A long pattern whose filter bytes agree at every start of the text: each
// variant must give up on the filter and still find the one hit, at the end.
TEST(pattern_search_test, filter_passing_every_start_still_finds_the_hit) {
    std::string pattern = std::string(20000, 'b') + "cb";
    std::string text = std::string(1u << 20, 'b') + pattern + "b";
    auto prepared = finder::prepare_pattern(pattern);
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* want = begin + (1u << 20);
    for (const auto& kernels : finder::available_search_kernels()) {
        SCOPED_TRACE(kernels.name);
        EXPECT_EQ(kernels.find_pattern(prepared, begin, end), want);
        EXPECT_EQ(kernels.find_pattern(prepared, begin, end - 2), nullptr);
        EXPECT_TRUE(test_support::one_pass_answer_holds(kernels.find_pattern_or_special(prepared, begin, end), want,
                                                        begin, end));
        // Where it gives up, the special bytes are still looked for: one long before the hit comes first.
        text[1u << 19] = '\x1a';
        EXPECT_TRUE(test_support::one_pass_answer_holds(kernels.find_pattern_or_special(prepared, begin, end), want,
                                                        begin, end));
        text[1u << 19] = 'b';
    }
}

// The build's instruction set has its vector variant listed (and so tested
// here), AVX2 exactly where the compiler's own query finds it; a
// portable-only build lists the portable one alone.
TEST(pattern_search_test, the_vector_variant_of_the_build_is_listed) {
    std::vector<std::string> names;
    for (const auto& kernels : finder::available_search_kernels()) names.emplace_back(kernels.name);
#if defined(MEMO_SEARCH_X86_64)
    std::vector<std::string> want = {"portable", "sse2"};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) want.emplace_back("avx2");
#if !defined(_WIN32)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        want.emplace_back("avx512");
#endif
#elif defined(MEMO_SEARCH_AARCH64)
    std::vector<std::string> want = {"portable", "neon"};
#else
    std::vector<std::string> want = {"portable"};
#endif
    EXPECT_EQ(names, want);
}

}  // namespace
