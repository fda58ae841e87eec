// The SSE2 search, 16 bytes a round: every x86-64 processor has it, so this
// file needs no target of its own.
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

#if defined(__x86_64__) || defined(_M_X64)

#include <bit>
#include <emmintrin.h>

namespace finder {

namespace {

using namespace kernel_parts;

__m128i load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

unsigned marks(__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); }

pair_result find_pair_sse2(const prepared_pattern& p, const char* from, const char* last) {
    const __m128i rare = _mm_set1_epi8(p.bytes[p.rare_offset]);
    const __m128i second = _mm_set1_epi8(p.bytes[p.second_offset]);
    const char* s = from;
    std::size_t misses = 0;
    // A round tests starts [s, s + width), all at or before `last`.
    for (; last - s >= sse2_width - 1; s += sse2_width) {
        __m128i both = _mm_and_si128(_mm_cmpeq_epi8(load(s + p.rare_offset), rare),
                                     _mm_cmpeq_epi8(load(s + p.second_offset), second));
        for (unsigned mask = marks(both); mask != 0; mask &= mask - 1) {
            const char* start = s + std::countr_zero(mask);
            if (matches_at(p, start)) return {start, nullptr};
            if (compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, start + 1};
        }
    }
    return find_pair_scalar(p, s, last);
}

const char* find_special_sse2(const char* from, const char* end) {
    const __m128i cr = _mm_set1_epi8(memo_text::carriage_return);
    const __m128i lf = _mm_set1_epi8(memo_text::line_feed);
    const __m128i eot = _mm_set1_epi8(memo_text::ctrl_z);
    const char* s = from;
    for (; end - s >= sse2_width + lone_cr_ahead; s += sse2_width) {
        __m128i here = load(s);
        __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(load(s + lone_cr_ahead), lf), _mm_cmpeq_epi8(here, cr));
        if (unsigned mask = marks(_mm_or_si128(lone, _mm_cmpeq_epi8(here, eot))); mask != 0)
            return s + std::countr_zero(mask);
    }
    return find_special_scalar(s, end);
}

}  // namespace

const search_kernels sse2_kernels{"sse2", find_pattern_with<find_pair_sse2>, find_special_sse2,
                                  find_both_composed<find_pair_sse2, find_special_sse2>,
                                  find_empty_line_portable};

}  // namespace finder

#endif
