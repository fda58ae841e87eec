// The AVX2 search, 64 bytes a round as two vectors. Only this file's own
// functions are built for AVX2: the target is set after the includes, so no
// inline library code compiled here can stand in for the portable one.
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <algorithm>
#include <bit>
#include <cstdint>
#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace finder {

namespace {

using namespace kernel_parts;
using memo_text::carriage_return;
using memo_text::ctrl_z;
using memo_text::line_feed;

__m256i load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

unsigned marks(__m256i v) { return static_cast<unsigned>(_mm256_movemask_epi8(v)); }

// The byte marks of two vectors as one 64-bit mask, `low` in the low half.
std::uint64_t marks64(__m256i low, __m256i high) {
    return (std::uint64_t{marks(high)} << avx2_width) | marks(low);
}

bool none(__m256i v) { return _mm256_testz_si256(v, v) != 0; }

// Marks each start in at[0, 32) where both filter bytes agree.
__m256i pair_at(const prepared_pattern& p, const char* at, __m256i rare, __m256i second) {
    return _mm256_and_si256(_mm256_cmpeq_epi8(load(at + p.rare_offset), rare),
                            _mm256_cmpeq_epi8(load(at + p.second_offset), second));
}

// Marks each Ctrl-Z, and each CR not followed by a line feed, of at[0, 32).
__m256i special_at(const char* at) {
    __m256i here = load(at);
    __m256i lone = _mm256_andnot_si256(_mm256_cmpeq_epi8(load(at + lone_cr_ahead), _mm256_set1_epi8(line_feed)),
                                       _mm256_cmpeq_epi8(here, _mm256_set1_epi8(carriage_return)));
    return _mm256_or_si256(lone, _mm256_cmpeq_epi8(here, _mm256_set1_epi8(ctrl_z)));
}

// 32 positions a round: a line feed with an empty line after it ends the
// search; a line feed without a CR before it clears all_cr_lf.
const char* find_empty_line_avx2(const char* from, const char* end, bool& all_cr_lf) {
    all_cr_lf = true;
    if (is_empty_line_at(from, end)) return from;
    const __m256i lf = _mm256_set1_epi8(line_feed), cr = _mm256_set1_epi8(carriage_return);
    const char* s = from + empty_line_behind;
    for (; end - s >= avx2_width + empty_line_ahead; s += avx2_width) {
        __m256i line_feeds = _mm256_cmpeq_epi8(load(s), lf);
        __m256i next = load(s + 1);
        __m256i next_empty = _mm256_or_si256(_mm256_cmpeq_epi8(next, lf),
                                             _mm256_and_si256(_mm256_cmpeq_epi8(next, cr),
                                                              _mm256_cmpeq_epi8(load(s + 2), lf)));
        unsigned ends = marks(_mm256_and_si256(line_feeds, next_empty));
        unsigned bare = marks(_mm256_andnot_si256(_mm256_cmpeq_epi8(load(s - empty_line_behind), cr), line_feeds));
        if (ends != 0) {
            unsigned upto = ends & (0u - ends);  // the first end, and every position before it
            all_cr_lf = all_cr_lf && (bare & (upto | (upto - 1))) == 0;
            return s + std::countr_zero(ends) + 1;
        }
        all_cr_lf = all_cr_lf && bare == 0;
    }
    return find_empty_line_scalar(from, s, end, all_cr_lf);
}

// 64 starts a round; the full compare runs only where both bytes agree.
pair_result find_pair_avx2(const prepared_pattern& p, const char* from, const char* last) {
    const __m256i rare = _mm256_set1_epi8(p.bytes[p.rare_offset]);
    const __m256i second = _mm256_set1_epi8(p.bytes[p.second_offset]);
    const char* s = from;
    std::size_t misses = 0;
    for (; last - s >= avx2_round - 1; s += avx2_round) {
        std::uint64_t candidates = marks64(pair_at(p, s, rare, second), pair_at(p, s + avx2_width, rare, second));
        for (; candidates != 0; candidates &= candidates - 1) {
            const char* start = s + std::countr_zero(candidates);
            if (matches_at(p, start)) return {start, nullptr};
            if (compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, start + 1};
        }
    }
    if (last - from < avx2_width - 1) return find_pair_scalar(p, s, last);
    // The last starts: one vector ending at `last`, minus those already seen.
    for (const char* t = std::min(s, last - (avx2_width - 1)); s <= last; s = t += avx2_width) {
        t = std::min(t, last - (avx2_width - 1));
        unsigned mask = marks(pair_at(p, t, rare, second));
        for (mask &= ~0u << (s - t); mask != 0; mask &= mask - 1) {
            const char* start = t + std::countr_zero(mask);
            if (matches_at(p, start)) return {start, nullptr};
            if (compares_too_costly(++misses, p.bytes.size(), t - from)) return {nullptr, start + 1};
        }
    }
    return {nullptr, nullptr};
}

// First Ctrl-Z, or CR not followed by a line feed, in [from, end).
const char* find_special_avx2(const char* from, const char* end) {
    const char* s = from;
    for (; end - s >= avx2_round + lone_cr_ahead; s += avx2_round) {
        __m256i low = special_at(s), high = special_at(s + avx2_width);
        if (!none(_mm256_or_si256(low, high))) return s + std::countr_zero(marks64(low, high));
    }
    if (end - from < avx2_width + lone_cr_ahead) return find_special_scalar(s, end);
    // The rest but the last byte: vectors, the final one ending there and
    // overlapping bytes already seen.
    const char* last_vector = end - (avx2_width + lone_cr_ahead);
    for (const char* t = s; s < end - lone_cr_ahead; s = t += avx2_width) {
        t = std::min(t, last_vector);
        unsigned mask = marks(special_at(t));
        if ((mask &= ~0u << (s - t)) != 0) return t + std::countr_zero(mask);
    }
    return find_special_scalar(end - lone_cr_ahead, end);
}

// Candidate starts in at[0, 32): where the rarest byte agrees, and with
// `Pair` where the second one agrees too.
template <bool Pair>
__m256i filter_at(const prepared_pattern& p, const char* at, __m256i rare, __m256i second) {
    if constexpr (Pair) return pair_at(p, at, rare, second);
    return _mm256_cmpeq_epi8(load(at + p.rare_offset), rare);
}

// After this many candidates that were no hit, one filter byte is not rare
// enough in this text and the search goes on with two.
constexpr std::size_t false_candidates_allowed = 64;

enum class round_result { nothing, stop, too_many_candidates, too_costly };

// One round of 64 starts and 64 bytes, when the quick test saw something.
template <bool Pair>
round_result examine_round(const prepared_pattern& p, const char* s, __m256i rare, __m256i second,
                           std::size_t& false_candidates, std::ptrdiff_t advanced, search_stop& stop) {
    std::uint64_t specials = marks64(special_at(s), special_at(s + avx2_width));
    const char* special = specials != 0 ? s + std::countr_zero(specials) : nullptr;
    std::uint64_t candidates =
        marks64(filter_at<Pair>(p, s, rare, second), filter_at<Pair>(p, s + avx2_width, rare, second));
    for (; candidates != 0; candidates &= candidates - 1) {
        const char* start = s + std::countr_zero(candidates);
        if (special != nullptr && start >= special) break;
        if (matches_at(p, start)) {
            stop = {start, nullptr};
            return round_result::stop;
        }
        ++false_candidates;
        if (!Pair && false_candidates > false_candidates_allowed) return round_result::too_many_candidates;
        if (compares_too_costly(false_candidates, p.bytes.size(), advanced)) return round_result::too_costly;
    }
    stop = {nullptr, special};
    return special != nullptr ? round_result::stop : round_result::nothing;
}

// Whether nothing at all shows in two rounds from `s`: one test for 128 bytes.
template <bool Pair>
bool quiet_pair_of_rounds(const prepared_pattern& p, const char* s, __m256i rare, __m256i second) {
    constexpr std::ptrdiff_t w = avx2_width;
    __m256i specials = _mm256_or_si256(_mm256_or_si256(special_at(s), special_at(s + w)),
                                       _mm256_or_si256(special_at(s + 2 * w), special_at(s + 3 * w)));
    __m256i candidates = _mm256_or_si256(
        _mm256_or_si256(filter_at<Pair>(p, s, rare, second), filter_at<Pair>(p, s + w, rare, second)),
        _mm256_or_si256(filter_at<Pair>(p, s + 2 * w, rare, second), filter_at<Pair>(p, s + 3 * w, rare, second)));
    return none(_mm256_or_si256(specials, candidates));
}

// The filter and the special-byte marks come from the same cache lines, so
// the block is read from memory once. Quiet stretches go two rounds at a
// time with a single test; only a round where it sees something is looked into.
template <bool Pair>
search_stop find_both_avx2_with(const prepared_pattern& p, const char* from, const char* end) {
    const __m256i rare = _mm256_set1_epi8(p.bytes[p.rare_offset]);
    const __m256i second = _mm256_set1_epi8(p.bytes[p.second_offset]);
    // A round of starts needs the pattern from each inside [from, end), and
    // the byte after each for the CR test.
    const auto reach = std::max<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(p.bytes.size()) - 1, lone_cr_ahead);
    const char* s = from;
    search_stop stop{};
    std::size_t false_candidates = 0;
    for (; end - s >= avx2_round + reach; s += avx2_round) {
        if (end - s >= 2 * avx2_round + reach && quiet_pair_of_rounds<Pair>(p, s, rare, second)) {
            s += avx2_round;  // and one more round at the loop's end
            continue;
        }
        switch (examine_round<Pair>(p, s, rare, second, false_candidates, s - from, stop)) {
            case round_result::stop: return stop;
            case round_result::too_many_candidates: return find_both_avx2_with<true>(p, s, end);
            case round_result::too_costly: return find_both_composed<find_pair_avx2, find_special_avx2>(p, s, end);
            case round_result::nothing: break;
        }
    }
    return find_both_composed<find_pair_avx2, find_special_avx2>(p, s, end);
}

search_stop find_both_avx2(const prepared_pattern& p, const char* from, const char* end) {
    return p.single_filter ? find_both_avx2_with<false>(p, from, end) : find_both_avx2_with<true>(p, from, end);
}

}  // namespace

const search_kernels avx2_kernels{"avx2", find_pattern_with<find_pair_avx2>, find_special_avx2, find_both_avx2,
                                  find_empty_line_avx2};

}  // namespace finder

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
