#include "finder/scan/record_boundary.h"

#include <algorithm>
#include <cstring>

#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// The first read is small: a boundary is seldom more than a few records
// away. Each read after it is twice as big, up to the whole piece.
constexpr std::size_t first_piece = 4 * 1024;

bool decide(boundary_walk& walk, record_boundary result) {
    walk.result = result;
    walk.decided = true;
    return true;
}

// A line starts at `start`: an empty line there counts only if its line feed
// comes by the next edge.
void enter_line(boundary_walk& walk, std::uint64_t start) {
    walk.in_line_start = true;
    walk.line_feed_by = std::min(walk.limit, (start / walk.grid + 1) * walk.grid);
}

}  // namespace

boundary_walk start_boundary_walk(std::uint64_t from, std::uint64_t limit, std::uint64_t grid) {
    if (from == 0) return start_boundary_walk_at_line_start(from, limit, grid);  // no byte before it
    // From the byte before: a line feed there makes `from` a line start.
    boundary_walk walk{from - 1, limit, grid};
    if (from >= limit) decide(walk, {record_boundary::none, 0});
    return walk;
}

boundary_walk start_boundary_walk_at_line_start(std::uint64_t from, std::uint64_t limit, std::uint64_t grid) {
    boundary_walk walk{from, limit, grid};
    enter_line(walk, from);
    if (from >= limit) decide(walk, {record_boundary::none, 0});
    return walk;
}

bool walk_bytes(boundary_walk& walk, const char* piece, std::size_t size, std::uint64_t offset) {
    if (walk.decided) return true;
    const char* at = piece + (walk.next - offset);
    const char* end = memo_text::text_end(at, piece + size);
    auto position = [&](const char* p) { return offset + static_cast<std::uint64_t>(p - piece); };
    while (at < end) {
        if (walk.in_line_start) {
            // Only the CRs before the edge count: past it the line is no boundary.
            const char* edge = at + std::min<std::uint64_t>(static_cast<std::uint64_t>(end - at),
                                                            walk.line_feed_by - position(at));
            at = memo_text::skip_carriage_returns(at, edge);
            if (at == end) break;
            if (*at == memo_text::line_feed) return decide(walk, {record_boundary::found, position(at) + 1});
            walk.in_line_start = false;  // not empty, or its CRs run past an edge
        }
        const auto* lf = static_cast<const char*>(
            std::memchr(at, memo_text::line_feed, static_cast<std::size_t>(end - at)));
        // Every line that starts from here on starts after the next line
        // feed, so past this point, or past the end of the piece.
        if (position(lf != nullptr ? lf : end) + 1 >= walk.limit) return decide(walk, {record_boundary::none, 0});
        if (lf == nullptr) break;
        at = lf + 1;
        enter_line(walk, position(at));
    }
    walk.next = position(end);
    if (end != piece + size) return decide(walk, {record_boundary::none, 0});  // the Ctrl-Z
    return false;
}

record_boundary find_record_boundary(text_source source, std::uint64_t from, std::uint64_t limit, std::uint64_t grid,
                                     char* piece) {
    boundary_walk walk = start_boundary_walk(from, limit, grid);
    for (std::size_t size = first_piece; !walk.decided; size = std::min(size * 2, boundary_piece_size)) {
        std::ptrdiff_t got = source.read_at(source.context, walk.next, piece, size);
        if (got < 0) return {record_boundary::read_error, 0};
        if (got == 0) break;
        walk_bytes(walk, piece, static_cast<std::size_t>(got), walk.next);
    }
    return walk.result;
}

}  // namespace finder
