#include "finder/scan/record_boundary.h"

#include <algorithm>
#include <cstring>

#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// The first read is small: a boundary is seldom more than a few records
// away. Each read after it is twice as big, up to the last size.
constexpr std::size_t first_piece = 4 * 1024, piece_size = 64 * 1024;

// The walk over the bytes, a piece at a time: after a line feed, CRs are
// skipped; a line feed then closes an empty line.
struct line_walk {
    std::uint64_t limit;            // empty lines must start before this
    bool in_line_start = false;     // at the start of a line, past its CRs
    record_boundary result{record_boundary::none, 0};
};

// Walks the piece [at, end) that starts at `offset`; true when it is decided.
bool walk_piece(line_walk& walk, const char* piece, const char* end, std::uint64_t offset) {
    auto position = [&](const char* at) { return offset + static_cast<std::uint64_t>(at - piece); };
    for (const char* at = piece; at < end;) {
        if (walk.in_line_start) {
            if (*at == memo_text::dropped_byte) {
                ++at;
                continue;
            }
            if (*at == memo_text::line_feed) {
                walk.result = {record_boundary::found, position(at) + 1};
                return true;
            }
            walk.in_line_start = false;
        }
        const auto* lf = static_cast<const char*>(
            std::memchr(at, memo_text::line_feed, static_cast<std::size_t>(end - at)));
        if (lf == nullptr) return false;
        at = lf + 1;
        if (position(at) >= walk.limit) return true;  // every later empty line starts too late
        walk.in_line_start = true;
    }
    return false;
}

}  // namespace

record_boundary find_record_boundary(text_source source, std::uint64_t from, std::uint64_t limit) {
    char piece[piece_size];
    line_walk walk{limit};
    // From the byte before: a line feed there makes `from` a line start.
    std::size_t size = first_piece;
    for (std::uint64_t offset = from - 1; offset < source.size; size = std::min(size * 2, piece_size)) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, source.size - offset));
        std::ptrdiff_t got = source.read_at(source.context, offset, piece, want);
        if (got < 0) return {record_boundary::read_error, 0};
        if (got == 0) break;
        const auto* z = static_cast<const char*>(std::memchr(piece, memo_text::end_of_text, static_cast<std::size_t>(got)));
        if (walk_piece(walk, piece, z != nullptr ? z : piece + got, offset)) return walk.result;
        // A Ctrl-Z before any boundary, while lines may still start in time, ends the text.
        if (z != nullptr) return {record_boundary::end_of_text, offset + static_cast<std::uint64_t>(z - piece)};
        offset += static_cast<std::uint64_t>(got);
    }
    return walk.result;
}

}  // namespace finder
