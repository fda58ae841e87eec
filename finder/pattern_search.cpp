// The idea: instead of testing the pattern at every byte, compare two of its
// rarest bytes, each at its own offset, against 16 or 32 candidate starts at
// once with SIMD; only starts where both agree get a full memcmp. Memo text is
// mostly ASCII letters, digits, hyphens and Shift_JIS hiragana, so a pair of
// rarer bytes leaves few candidates and the loop runs near memory speed.
#include "finder/pattern_search.h"

#include <array>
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

using pair_finder = const char* (*)(const prepared_pattern&, const char*, const char*);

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

#if defined(__x86_64__)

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

__attribute__((target("avx2"))) const char* find_pair_avx2(const prepared_pattern& p,
                                                           const char* from, const char* last) {
    const __m256i rare = _mm256_set1_epi8(p.bytes[p.rare_offset]);
    const __m256i second = _mm256_set1_epi8(p.bytes[p.second_offset]);
    const char* s = from;
    for (; last - s >= 31; s += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p.rare_offset));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + p.second_offset));
        auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, rare), _mm256_cmpeq_epi8(b, second))));
        for (; mask != 0; mask &= mask - 1)
            if (const char* start = s + __builtin_ctz(mask); matches_at(p, start)) return start;
    }
    return find_pair_scalar(p, s, last);
}

pair_finder choose_pair_finder() {
    return __builtin_cpu_supports("avx2") ? find_pair_avx2 : find_pair_sse2;
}

#else

pair_finder choose_pair_finder() { return find_pair_scalar; }

#endif

const pair_finder find_pair = choose_pair_finder();

}  // namespace

prepared_pattern prepare_pattern(std::string_view pattern) {
    prepared_pattern p{pattern, 0, 0};
    auto rank = [&](std::size_t i) { return byte_commonness[static_cast<unsigned char>(pattern[i])]; };
    for (std::size_t i = 1; i < pattern.size(); ++i)
        if (rank(i) < rank(p.rare_offset)) p.rare_offset = i;
    p.second_offset = p.rare_offset == 0 && pattern.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (i != p.rare_offset && rank(i) < rank(p.second_offset)) p.second_offset = i;
    return p;
}

const char* find_pattern(const prepared_pattern& p, const char* from, const char* end) {
    std::size_t size = p.bytes.size();
    if (size == 0) return from;
    if (static_cast<std::size_t>(end - from) < size) return nullptr;
    if (size == 1)
        return static_cast<const char*>(
            std::memchr(from, p.bytes[0], static_cast<std::size_t>(end - from)));
    return find_pair(p, from, end - size);
}

const char* find_lone_carriage_return(const char* from, const char* end) {
    const char* s = from;
#if defined(__x86_64__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; end - s >= 17; s += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
        __m128i lone = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(here, cr));
        if (auto mask = static_cast<unsigned>(_mm_movemask_epi8(lone)); mask != 0)
            return s + __builtin_ctz(mask);
    }
#endif
    for (; s < end; ++s)
        if (*s == '\r' && (s + 1 == end || s[1] != '\n')) return s;
    return nullptr;
}

}  // namespace finder
