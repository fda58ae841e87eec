// The idea: instead of testing the pattern at every byte, compare two of its
// rarest bytes, each at its own offset, against 32 or 64 candidate starts at
// once with SIMD; only starts where both agree get a full memcmp. Memo text is
// mostly ASCII letters, digits, hyphens and Shift_JIS hiragana, so a pair of
// rarer bytes leaves few candidates and the loop runs near memory speed.
// The bytes the reading rules act on (Ctrl-Z, a CR without its line feed) and
// the empty lines that end records are found the same way, a vector at a time.
// AVX2 is used where the processor has it, SSE2 or plain loops elsewhere.
#include "finder/pattern_search.h"

#include "finder/search_kernels.h"

#include <algorithm>
#include <array>
#include <span>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace finder {

namespace {

// Rough frequency of each byte in memo text: higher is more common.
constexpr std::array<unsigned char, 256> byte_commonness = [] {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) rank[static_cast<std::size_t>(b)] = 40;
    for (int b = 0x20; b < 0x7f; ++b) rank[static_cast<std::size_t>(b)] = 100;
    const char* by_frequency = "etaoinshrdlucmfwypvbgkjqxz";
    for (int i = 0; by_frequency[i] != '\0'; ++i)
        rank[static_cast<unsigned char>(by_frequency[i])] = static_cast<unsigned char>(220 - 4 * i);
    for (char c : std::string_view(" -:0123456789/\r\n")) rank[static_cast<unsigned char>(c)] = 250;
    for (char c : std::string_view("#()END.,")) rank[static_cast<unsigned char>(c)] = 180;
    for (int b = 0x81; b <= 0x9f; ++b) rank[static_cast<std::size_t>(b)] = 120;  // lead bytes
    rank[0x82] = 240;  // hiragana
    rank[0x83] = 200;  // katakana
    rank[0x81] = 200;  // full-width punctuation
    rank[0x93] = 190;  // 日 and others frequent in holiday names
    return rank;
}();

// Ranks below this: control bytes, half-width katakana, the upper lead bytes.
constexpr unsigned char rare_enough_alone = 60;

using pair_finder = const char* (*)(const prepared_pattern&, const char*, const char*);
using special_finder = const char* (*)(const char*, const char*);
using both_finder = search_stop (*)(const prepared_pattern&, const char*, const char*);

bool matches_at(const prepared_pattern& p, const char* start) {
    return std::memcmp(start, p.bytes.data(), p.bytes.size()) == 0;
}

// Tests starts [from, last]; the portable tail of every variant.
const char* find_pair_scalar(const prepared_pattern& p, const char* from, const char* last) {
    const char rare = p.bytes[p.rare_offset];
    const char second = p.bytes[p.second_offset];
    for (const char* s = from; s <= last; ++s)
        if (s[p.rare_offset] == rare && s[p.second_offset] == second && matches_at(p, s))
            return s;
    return nullptr;
}

const char* find_special_scalar(const char* from, const char* end) {
    for (const char* s = from; s < end; ++s)
        if (*s == '\x1a' || (*s == '\r' && (s + 1 == end || s[1] != '\n'))) return s;
    return nullptr;
}

bool is_empty_line_at(const char* at, const char* end) {
    return at < end && (*at == '\n' || (*at == '\r' && at + 1 < end && at[1] == '\n'));
}

// Line feeds from `at` on, one by one, until one is followed by an empty line.
const char* find_empty_line_scalar(const char* from, const char* at, const char* end, bool& all_cr_lf) {
    for (; at < end; ++at) {
        if (*at != '\n') continue;
        all_cr_lf = all_cr_lf && at > from && at[-1] == '\r';
        if (is_empty_line_at(at + 1, end)) return at + 1;
    }
    return end;
}

using empty_line_finder = const char* (*)(const char*, const char*, bool&);

const char* find_empty_line_portable(const char* from, const char* end, bool& all_cr_lf) {
    all_cr_lf = true;
    if (is_empty_line_at(from, end)) return from;
    return find_empty_line_scalar(from, from + 1, end, all_cr_lf);
}

// The search's contract on top of a pair filter over starts [from, last].
template <pair_finder Pair>
const char* find_pattern_with(const prepared_pattern& p, const char* from, const char* end) {
    std::size_t size = p.bytes.size();
    if (size == 0) return from;
    if (static_cast<std::size_t>(end - from) < size) return nullptr;
    if (size == 1)
        return static_cast<const char*>(std::memchr(from, p.bytes[0], static_cast<std::size_t>(end - from)));
    return Pair(p, from, end - size);
}

// The two searches one after the other: the portable form, and the tail of
// the vector one.
template <pair_finder Pair, special_finder Special>
search_stop find_both_composed(const prepared_pattern& p, const char* from, const char* end) {
    const char* special = Special(from, end);
    const char* hit = find_pattern_with<Pair>(p, from, special != nullptr ? special : end);
    return hit != nullptr ? search_stop{hit, nullptr} : search_stop{nullptr, special};
}

constexpr search_kernels scalar_kernels{
    "scalar", find_pattern_with<find_pair_scalar>, find_special_scalar,
    find_both_composed<find_pair_scalar, find_special_scalar>, find_empty_line_portable};

#if defined(__x86_64__)

__attribute__((target("avx2"))) __m256i load_avx2(const char* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// The byte marks of two vectors as one 64-bit mask, `low` in the low half.
__attribute__((target("avx2"))) std::uint64_t mask64(__m256i low, __m256i high) {
    return (std::uint64_t{static_cast<unsigned>(_mm256_movemask_epi8(high))} << 32) |
           static_cast<unsigned>(_mm256_movemask_epi8(low));
}

// Marks each start in at[0, 32) where both filter bytes agree.
__attribute__((target("avx2"))) __m256i pair_avx2(const prepared_pattern& p, const char* at,
                                                  __m256i rare, __m256i second) {
    __m256i x = load_avx2(at + p.rare_offset);
    __m256i y = load_avx2(at + p.second_offset);
    return _mm256_and_si256(_mm256_cmpeq_epi8(x, rare), _mm256_cmpeq_epi8(y, second));
}

// 32 positions a round: a line feed with an empty line after it ends the
// search; a line feed without a CR before it clears all_cr_lf.
__attribute__((target("avx2"))) const char* find_empty_line_avx2(const char* from, const char* end,
                                                                bool& all_cr_lf) {
    all_cr_lf = true;
    if (is_empty_line_at(from, end)) return from;
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    const char* s = from + 1;  // s - 1 is inside the range
    for (; end - s >= 34; s += 32) {
        __m256i here = load_avx2(s), next = load_avx2(s + 1), after = load_avx2(s + 2);
        __m256i before = load_avx2(s - 1);
        __m256i line_feeds = _mm256_cmpeq_epi8(here, lf);
        __m256i next_empty = _mm256_or_si256(
            _mm256_cmpeq_epi8(next, lf), _mm256_and_si256(_mm256_cmpeq_epi8(next, cr), _mm256_cmpeq_epi8(after, lf)));
        auto ends = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_and_si256(line_feeds, next_empty)));
        auto bare = static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_andnot_si256(_mm256_cmpeq_epi8(before, cr), line_feeds)));
        if (ends != 0) {
            unsigned upto = ends & (0u - ends);  // lowest set bit
            all_cr_lf = all_cr_lf && (bare & (upto | (upto - 1))) == 0;
            return s + __builtin_ctz(ends) + 1;
        }
        all_cr_lf = all_cr_lf && bare == 0;
    }
    return find_empty_line_scalar(from, s, end, all_cr_lf);
}

const char* find_pair_sse2(const prepared_pattern& p, const char* from, const char* last) {
    const __m128i rare = _mm_set1_epi8(p.bytes[p.rare_offset]);
    const __m128i second = _mm_set1_epi8(p.bytes[p.second_offset]);
    const char* s = from;
    for (; last - s >= 15; s += 16) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p.rare_offset));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p.second_offset));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, rare), _mm_cmpeq_epi8(b, second))));
        for (; mask != 0; mask &= mask - 1)
            if (const char* start = s + __builtin_ctz(mask); matches_at(p, start)) return start;
    }
    return find_pair_scalar(p, s, last);
}

// 64 starts a round; the full compare runs only where both bytes agree.
__attribute__((target("avx2"))) const char* find_pair_avx2(const prepared_pattern& p,
                                                           const char* from, const char* last) {
    const __m256i rare = _mm256_set1_epi8(p.bytes[p.rare_offset]);
    const __m256i second = _mm256_set1_epi8(p.bytes[p.second_offset]);
    const char* s = from;
    for (; last - s >= 63; s += 64) {
        std::uint64_t candidates = mask64(pair_avx2(p, s, rare, second), pair_avx2(p, s + 32, rare, second));
        for (auto mask = candidates; mask != 0; mask &= mask - 1)
            if (const char* start = s + __builtin_ctzll(mask); matches_at(p, start)) return start;
    }
    if (last - from < 31) return find_pair_scalar(p, s, last);
    // The last starts: one vector ending at `last`, minus those already seen.
    for (const char* t = std::min(s, last - 31); s <= last; s = t += 32) {
        t = std::min(t, last - 31);
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(pair_avx2(p, t, rare, second)));
        for (mask &= ~0u << (s - t); mask != 0; mask &= mask - 1)
            if (const char* start = t + __builtin_ctz(mask); matches_at(p, start)) return start;
    }
    return nullptr;
}

// Marks each Ctrl-Z, and each CR not followed by a line feed, of at[0, 32).
__attribute__((target("avx2"))) __m256i special_avx2(const char* at) {
    __m256i here = load_avx2(at);
    __m256i next = load_avx2(at + 1);
    __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(next, _mm256_set1_epi8('\n')),
                                       _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\r')));
    return _mm256_or_si256(lone, _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\x1a')));
}

// First Ctrl-Z, or CR not followed by a line feed, in [from, end): 64 bytes a round.
__attribute__((target("avx2"))) const char* find_special_avx2(const char* from, const char* end) {
    const char* s = from;
    for (; end - s >= 65; s += 64) {
        __m256i low = special_avx2(s), high = special_avx2(s + 32);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        return s + __builtin_ctzll(mask64(low, high));
    }
    if (end - from < 33) return find_special_scalar(s, end);
    // The rest but the last byte: vectors, the final one ending there and
    // overlapping bytes already seen.
    for (const char* t = s; s < end - 1; s = t += 32) {
        t = std::min(t, end - 33);
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(special_avx2(t)));
        if ((mask &= ~0u << (s - t)) != 0) return t + __builtin_ctz(mask);
    }
    return find_special_scalar(end - 1, end);
}

const char* find_special_sse2(const char* from, const char* end) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i eot = _mm_set1_epi8('\x1a');
    const char* s = from;
    for (; end - s >= 17; s += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
        __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
        __m128i found = _mm_or_si128(lone, _mm_cmpeq_epi8(here, eot));
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0)
            return s + __builtin_ctz(mask);
    }
    return find_special_scalar(s, end);
}

// Candidate starts in at[0, 32): where the rarest byte agrees, and with
// `Pair` where the second one agrees too.
template <bool Pair>
__attribute__((target("avx2"))) __m256i filter_avx2(const prepared_pattern& p, const char* at,
                                                    __m256i rare, __m256i second) {
    if constexpr (Pair) return pair_avx2(p, at, rare, second);
    return _mm256_cmpeq_epi8(load_avx2(at + p.rare_offset), rare);
}

// After this many candidates that were no hit, one filter byte is not rare
// enough in this text and the search goes on with two.
constexpr int false_candidates_allowed = 64;

enum class round_result { nothing, stop, too_many_candidates };

// One round of 64 starts and 64 bytes, when the quick test saw something.
template <bool Pair>
__attribute__((target("avx2"))) round_result examine_round(const prepared_pattern& p, const char* s,
                                                          __m256i rare, __m256i second,
                                                          int& false_candidates, search_stop& stop) {
    __m256i special_low = special_avx2(s), special_high = special_avx2(s + 32);
    std::uint64_t marks = mask64(special_low, special_high);
    const char* special = marks != 0 ? s + __builtin_ctzll(marks) : nullptr;
    std::uint64_t candidates =
        mask64(filter_avx2<Pair>(p, s, rare, second), filter_avx2<Pair>(p, s + 32, rare, second));
    for (; candidates != 0; candidates &= candidates - 1) {
        const char* start = s + __builtin_ctzll(candidates);
        if (special != nullptr && start >= special) break;
        if (matches_at(p, start)) {
            stop = {start, nullptr};
            return round_result::stop;
        }
        if (!Pair && ++false_candidates > false_candidates_allowed) return round_result::too_many_candidates;
    }
    stop = {nullptr, special};
    return special != nullptr ? round_result::stop : round_result::nothing;
}

// The filter and the special-byte marks come from the same cache lines, so
// the block is read from memory once. Quiet stretches go 128 bytes a round
// with a single test; only a round where it sees something is looked into.
template <bool Pair>
__attribute__((target("avx2"))) search_stop find_both_avx2_with(const prepared_pattern& p,
                                                               const char* from, const char* end) {
    const __m256i rare = _mm256_set1_epi8(p.bytes[p.rare_offset]);
    const __m256i second = _mm256_set1_epi8(p.bytes[p.second_offset]);
    // A round of n starts needs them all with the pattern inside [from, end),
    // and the byte after them for the CR test.
    const std::ptrdiff_t reach = static_cast<std::ptrdiff_t>(std::max<std::size_t>(p.bytes.size(), 2) - 1);
    const char* s = from;
    search_stop stop{};
    int false_candidates = 0;
    for (; end - s >= 64 + reach; s += 64) {
        if (end - s >= 128 + reach) {
            __m256i any = _mm256_or_si256(
                _mm256_or_si256(_mm256_or_si256(special_avx2(s), special_avx2(s + 32)),
                                _mm256_or_si256(special_avx2(s + 64), special_avx2(s + 96))),
                _mm256_or_si256(
                    _mm256_or_si256(filter_avx2<Pair>(p, s, rare, second), filter_avx2<Pair>(p, s + 32, rare, second)),
                    _mm256_or_si256(filter_avx2<Pair>(p, s + 64, rare, second),
                                    filter_avx2<Pair>(p, s + 96, rare, second))));
            if (_mm256_testz_si256(any, any)) {
                s += 64;  // and 64 more at the loop's end
                continue;
            }
        }
        switch (examine_round<Pair>(p, s, rare, second, false_candidates, stop)) {
            case round_result::stop: return stop;
            case round_result::too_many_candidates: return find_both_avx2_with<true>(p, s, end);
            case round_result::nothing: break;
        }
    }
    return find_both_composed<find_pair_avx2, find_special_avx2>(p, s, end);
}

__attribute__((target("avx2"))) search_stop find_both_avx2(const prepared_pattern& p,
                                                          const char* from, const char* end) {
    return p.single_filter ? find_both_avx2_with<false>(p, from, end) : find_both_avx2_with<true>(p, from, end);
}

constexpr search_kernels sse2_kernels{
    "sse2", find_pattern_with<find_pair_sse2>, find_special_sse2,
    find_both_composed<find_pair_sse2, find_special_sse2>, find_empty_line_portable};
constexpr search_kernels avx2_kernels{
    "avx2", find_pattern_with<find_pair_avx2>, find_special_avx2, find_both_avx2, find_empty_line_avx2};

const search_kernels with_avx2[] = {scalar_kernels, sse2_kernels, avx2_kernels};
const search_kernels without_avx2[] = {scalar_kernels, sse2_kernels};
bool has_avx2() {
    __builtin_cpu_init();  // this may run before the library's own constructors
    return __builtin_cpu_supports("avx2");
}

const std::span<const search_kernels> available =
    has_avx2() ? std::span<const search_kernels>(with_avx2) : std::span<const search_kernels>(without_avx2);

#else

const search_kernels only_scalar[] = {scalar_kernels};
const std::span<const search_kernels> available(only_scalar);

#endif

// The fastest this processor runs.
const search_kernels& active = available.back();

}  // namespace

std::span<const search_kernels> available_search_kernels() { return available; }

prepared_pattern prepare_pattern(std::string_view pattern) {
    prepared_pattern p{pattern, 0, 0, false};
    auto rank = [&](std::size_t i) { return byte_commonness[static_cast<unsigned char>(pattern[i])]; };
    for (std::size_t i = 1; i < pattern.size(); ++i)
        if (rank(i) < rank(p.rare_offset)) p.rare_offset = i;
    // A byte seldom seen in memo text is filter enough on its own.
    p.single_filter = pattern.size() <= 1 || rank(p.rare_offset) < rare_enough_alone;
    p.second_offset = p.rare_offset == 0 && pattern.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (i != p.rare_offset && rank(i) < rank(p.second_offset)) p.second_offset = i;
    return p;
}

const char* find_pattern(const prepared_pattern& p, const char* from, const char* end) {
    return active.find_pattern(p, from, end);
}

const char* find_special_byte(const char* from, const char* end) { return active.find_special_byte(from, end); }

const char* find_empty_line(const char* from, const char* end, bool& all_cr_lf) {
    return active.find_empty_line(from, end, all_cr_lf);
}

search_stop find_pattern_or_special(const prepared_pattern& p, const char* from, const char* end) {
    return active.find_pattern_or_special(p, from, end);
}

}  // namespace finder
