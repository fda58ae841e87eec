// Where records begin in a source that can be read from any offset: the
// points where a scan may start afresh, for the parallel scan.
#pragma once

#include <cstddef>
#include <cstdint>

#include "finder/scan/scan_types.h"

namespace finder {

struct record_boundary {
    enum kind { found, none, read_error } what;
    std::uint64_t at;  // found: just past the empty line
};

// The walk over the bytes after `from`, fed in order, a piece at a time.
// It looks for the point just past the first empty line (a line of nothing
// but CRs) that starts at or after `from` and before `limit`: a scan
// started there is in the state the scan of the whole text has there.
// Offset 0 starts a line; any other starts one where a line feed is before it.
// Stretches meet at multiples of `grid`: an empty line whose CRs run past
// one (or past the limit) is a boundary for no walk, so that the walk that
// ends a stretch and the one that starts the next agree without looking
// back, and no walk follows a run of CRs past its limit.
struct boundary_walk {
    std::uint64_t next;   // the next offset to look at, from `from` - 1
    std::uint64_t limit;  // empty lines must start before this
    std::uint64_t grid;
    bool in_line_start = false;      // at the start of a line, past its CRs
    std::uint64_t line_feed_by = 0;  // in_line_start: the last offset where the empty line's line feed may stand
    bool decided = false;
    record_boundary result{record_boundary::none, 0};
};

boundary_walk start_boundary_walk(std::uint64_t from, std::uint64_t limit, std::uint64_t grid);

// The same walk from `from`, known to be a line start (just past a line feed).
boundary_walk start_boundary_walk_at_line_start(std::uint64_t from, std::uint64_t limit, std::uint64_t grid);

// Walks the piece of `size` bytes that stands at `offset`, from `walk.next`
// on (offset <= walk.next); true once decided. It is decided as soon as no
// empty line can start before the limit any more, in the middle of a line
// too, so a line with no line feed costs no more than the stretch to the
// limit. A Ctrl-Z ends the text: no boundary lies beyond it.
bool walk_bytes(boundary_walk& walk, const char* piece, std::size_t size, std::uint64_t offset);

// How much of the file the walk below reads at most at once.
inline constexpr std::size_t boundary_piece_size = 64 * 1024;

// The walk from `from` to `limit`, reading from the source as it goes into
// `piece`, of boundary_piece_size bytes (the caller's memory: a thread's
// stack is too small for it); a read that ends early (the file shrank)
// finds nothing more.
[[nodiscard]] record_boundary find_record_boundary(text_source source, std::uint64_t from, std::uint64_t limit,
                                                   std::uint64_t grid, char* piece);

}  // namespace finder
