// The dense walk with its windows compared in AVX2, 32 bytes a vector. Only
// this file's own functions are built for AVX2: the target is set after
// every other include, so no inline library code compiled here can stand in
// for the portable one.
#include "finder/scan/dense_walk_isa.h"

#if defined(MEMO_WIDE_WALK)

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <string_view>

#include "finder/scan/line_scan.h"
#include "finder/scan/match_printer.h"
#include "memo_text/memo_format.h"
#include "memo_text/reading_rules.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "finder/scan/dense_walk.h"

namespace finder {

namespace {

struct avx2_lanes {
    using vec = __m256i;
    static vec splat(char byte) { return _mm256_set1_epi8(byte); }
    static std::uint64_t equal_mask(const char* at, vec of) {
        auto half = [of](const char* from) {
            __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
            return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, of)));
        };
        return half(at) | static_cast<std::uint64_t>(half(at + 32)) << 32;
    }
};

}  // namespace

const char* walk_every_line_avx2(line_scan& s, const char* from, const char* end) {
    return walk_lines_in_room<walk_kind::every_line, avx2_lanes>(s, from, end);
}

const char* walk_hit_lines_avx2(line_scan& s, const char* from, const char* end) {
    return walk_hit_lines_in_room<avx2_lanes>(s, from, end);
}

}  // namespace finder

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
