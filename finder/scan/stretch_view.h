// The parallel scan's view of one stretch: the file as the stretch's scan
// reads it, from its first boundary to the next, and its output, which goes
// straight out in its turn and is held until then (see parallel_scan.cpp).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "finder/scan/record_boundary.h"
#include "finder/scan/scan_mode.h"
#include "finder/scan/scan_types.h"
#include "finder/scan/stretch_turns.h"
#include "finder/search/search_pattern.h"
#include "platform/text_output.h"

namespace finder {

// What the threads of one parallel scan share.
struct parallel_run {
    scan_mode mode;
    const search_pattern& pattern;
    text_source file;
    platform::text_output& out;
    scan_options options;
    std::uint64_t small_stretch;  // the size once output presses; every stretch is a multiple
    stretch_turns turns{};        // the claims and the turn, under a lock of its own
    // Atomic, lowered by any read that finds the file ending there:
    std::atomic<std::uint64_t> file_end{UINT64_MAX};
    std::atomic<std::uint64_t> read_bytes{0};
};

// What a thread's stretches keep of their output until their turn: the
// output buffers the one it scans has filled, in the order of the text,
// taken whole instead of copied; those of the stretches it has scanned and
// handed over, oldest first; and the free ones. All are made before the
// threads start.
struct held_output {
    output_pieces pieces;  // filled, in order
    std::vector<char*> free;
    std::size_t bytes = 0;  // in `pieces`
    // A ring: each handed-over output holds a buffer at least, and the
    // thread's output one more, so there are never more than there are buffers.
    std::vector<handed_output> handed;
    std::size_t oldest_handed = 0, handed_count = 0;
};

// Room for `held_output` bytes held, in buffers of the output's size; false
// when there is no memory for it. `storage` owns the buffers.
[[nodiscard]] bool make_held_output(held_output& held, std::unique_ptr<char[]>& storage, std::size_t held_bytes);

// Frees what a stretch held that was never written: the next one starts empty.
void drop_held(held_output& held);

// One stretch's scan: the file seen from `start` on, the output in order.
struct stretch_scan {
    parallel_run& run;
    std::uint64_t index;
    std::uint64_t start, at;
    boundary_walk walk;              // for the boundary that ends the stretch
    std::uint64_t walk_from;         // where that walk begins
    platform::text_output& out;      // the stretch's own, which drains through `deliver`
    held_output& held;               // found before this stretch's turn
    std::uint64_t output = 0;        // bytes written or held so far
    bool holds_end_of_text = false;  // a Ctrl-Z or the end of the file was read
    bool holds_turn = false;         // its output goes straight out
    bool never_written = false;      // its turn never comes: the run stopped, or the text ended before it
};

// The point past the first empty line that starts in [from, limit), read
// into `piece` (boundary_piece_size bytes).
[[nodiscard]] record_boundary first_boundary(parallel_run& run, std::uint64_t from, std::uint64_t limit, char* piece);

// The walk for the boundary that ends a stretch starting at `start`: the
// first empty line that starts at or after `next` and before the size the
// file had at open (no stretch starts after that).
boundary_walk end_walk(const parallel_run& run, std::uint64_t start, std::uint64_t next);

// The stretch's text as its scan reads it, and the drain of its output.
text_source stretch_source(stretch_scan& stretch);
[[nodiscard]] bool deliver(void* context, const char* bytes, std::size_t size);

// Writes each output handed over that the turn comes to, for as long as it
// comes to one: the thread that brings the turn there writes it, and the
// thread that scanned it goes on with other stretches meanwhile.
void write_handed_at_turn(parallel_run& run, output_to_write next);

// The stretch is scanned: with nothing held it is done at once, and the
// turn passes over it when it comes; what it holds it hands over, to be
// written in its turn.
void finish_scanned(stretch_scan& stretch);

}  // namespace finder
