// The AVX2 search, but for the one-pass rounds of a pattern whose rarest
// byte leads: those are tested 64 bytes a vector in AVX-512 registers, each
// compare's answer a mask, so that a lone CR is a CR whose next byte the
// compare under the CRs' mask finds no line feed in. Not on Windows, where
// GCC does not align the stack for 64-byte registers.
#include "finder/search/search_isa.h"

#if defined(MEMO_SEARCH_X86_64) && !defined(_WIN32)

#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"
#include "memo_text/reading_rules.h"

namespace finder::avx512_search {

namespace {

constexpr std::ptrdiff_t round = 128;  // four AVX2 vectors

// The CRs in `here` that no line feed follows, `next` the bytes one further on.
[[gnu::target("avx2,avx512f,avx512bw")]] inline std::uint64_t lone_crs(__m512i here, __m512i next) {
    const __m512i cr = _mm512_set1_epi8(memo_text::carriage_return), lf = _mm512_set1_epi8(memo_text::line_feed);
    return _mm512_mask_cmpneq_epi8_mask(_mm512_cmpeq_epi8_mask(here, cr), next, lf);
}

// Where the rarest byte's masks `rarest` show, the starts the pair filter
// passes among them: `at` is the round's first start.
[[gnu::target("avx2,avx512f,avx512bw")]] inline std::uint64_t pair_passes(const prepared_pattern& p, const char* at,
                                                                          std::uint64_t rarest_low,
                                                                          std::uint64_t rarest_high) {
    const __m512i second = _mm512_set1_epi8(p.bytes[p.second_offset]);
    const char* seconds = at + p.second_offset;
    return (rarest_low & _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(seconds), second)) |
           (rarest_high & _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(seconds + 64), second));
}

// generic::first_shown_round, two 64-byte vectors a round. The masks are
// or'ed as plain words: faster here than in the mask registers.
[[gnu::target("avx2,avx512f,avx512bw")]] kernel_parts::shown_round first_shown_round(const prepared_pattern& p,
                                                                                     const char* start, const char* s,
                                                                                     const char* end,
                                                                                     std::ptrdiff_t& alarms) {
    const __m512i ctrl_z = _mm512_set1_epi8(memo_text::ctrl_z), rarest = _mm512_set1_epi8(p.bytes[p.rare_offset]);
    const std::ptrdiff_t ahead = kernel_parts::rarest_ahead(p);
    const auto offset = static_cast<std::ptrdiff_t>(p.rare_offset);  // read once: `alarms` may alias it
    for (; end - s >= round + ahead; s += round) {
        const char* at = s + offset;
        __m512i low = _mm512_loadu_si512(at), high = _mm512_loadu_si512(at + 64);
        std::uint64_t specials = lone_crs(low, _mm512_loadu_si512(at + 1)) |
                                 lone_crs(high, _mm512_loadu_si512(at + 65)) | _mm512_cmpeq_epi8_mask(low, ctrl_z) |
                                 _mm512_cmpeq_epi8_mask(high, ctrl_z);
        std::uint64_t rarest_low = _mm512_cmpeq_epi8_mask(low, rarest),
                      rarest_high = _mm512_cmpeq_epi8_mask(high, rarest);
        if ((specials | rarest_low | rarest_high) == 0) continue;
        if (specials != 0 || pair_passes(p, s, rarest_low, rarest_high) != 0) return {s, false};
        if (kernel_parts::rarest_too_common(++alarms, start, s, round)) return {s, true};
    }
    return {s, false};
}

}  // namespace

}  // namespace finder::avx512_search

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "finder/search/search_avx2_vector.h"
#include "finder/search/search_generic.h"

namespace finder::avx512_search {

// The AVX2 vector under a tag of its own: its searches are this file's alone.
using vector = kernel_parts::avx2_vector<1>;

static_assert(generic::one_pass_vectors * generic::width<vector> == round);

}  // namespace finder::avx512_search

const finder::search_kernels finder::avx512_kernels =
    generic::kernels_for<avx512_search::vector, avx512_search::first_shown_round>("avx512");

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
