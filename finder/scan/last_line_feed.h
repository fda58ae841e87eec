// The backward search for a line feed: the block reader and the line scan
// look back from a point to the start of its line. Sixteen bytes at a time
// with SSE2 (every x86-64 has it), eight at a time in plain C++ elsewhere.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "finder/search/search_isa.h"
#include "memo_text/reading_rules.h"

#if defined(MEMO_SEARCH_X86_64)
#include <emmintrin.h>
#endif

namespace finder {

// The last line feed in [from, end), or nullptr.
inline const char* find_last_line_feed(const char* from, const char* end) {
#if defined(MEMO_SEARCH_X86_64)
    const __m128i line_feeds = _mm_set1_epi8(memo_text::line_feed);
    for (; end - from >= 16; end -= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
        auto marks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, line_feeds)));
        if (marks != 0) return end - 16 + (31 - std::countl_zero(marks));
    }
#else
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    constexpr std::uint64_t line_feeds = ones * static_cast<unsigned char>(memo_text::line_feed);
    for (; end - from >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - 8, sizeof word);
        word ^= line_feeds;  // a line feed is now a zero byte
        if (((word - ones) & ~word & highs) != 0) break;
    }
#endif
    while (end > from)
        if (*--end == memo_text::line_feed) return end;
    return nullptr;
}

}  // namespace finder
