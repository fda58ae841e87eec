// The backward search for a line feed, eight bytes at a time in plain C++:
// the block reader and the line scan look back from a point to a line start.
#pragma once

#include <cstdint>
#include <cstring>

#include "memo_text/reading_rules.h"

namespace finder {

// The last line feed in [from, end), or nullptr.
inline const char* find_last_line_feed(const char* from, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    constexpr std::uint64_t line_feeds = ones * static_cast<unsigned char>(memo_text::line_feed);
    for (; end - from >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - 8, sizeof word);
        word ^= line_feeds;  // a line feed is now a zero byte
        if (((word - ones) & ~word & highs) != 0) break;
    }
    while (end > from)
        if (*--end == memo_text::line_feed) return end;
    return nullptr;
}

}  // namespace finder
