#include "finder/scan/stretch_view.h"

#include <algorithm>
#include <cassert>
#include <new>

#include "finder/scan/memory_or_none.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// Whether the output's reader has gone is asked after this many bytes read.
constexpr std::uint64_t bytes_between_probes = 4u << 20;
// How far the first read past a stretch's end looks for the boundary.
constexpr std::uint64_t end_look_ahead = 4096;

// Every few MiB read: has the output's reader gone? Its probe may run on
// any thread; it looks at the output and changes nothing.
void probe_after(parallel_run& run, std::uint64_t got) {
    std::uint64_t before = run.read_bytes.fetch_add(got, std::memory_order_relaxed);
    if (before / bytes_between_probes == (before + got) / bytes_between_probes) return;
    if (platform::reader_has_gone(run.out)) run.turns.stop(scan_result::output_failed);
}

// Every read of the run goes here. After a stop it reads nothing; past the
// point where the file was found to end, it finds the end again.
std::ptrdiff_t read_in_run(parallel_run& run, std::uint64_t offset, char* into, std::size_t want) {
    if (run.turns.stopped()) return -1;
    std::uint64_t end = run.file_end.load(std::memory_order_relaxed);
    if (offset >= end) return 0;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - offset));
    std::ptrdiff_t got = run.file.read_at(run.file.context, offset, into, want);
    if (got > 0) probe_after(run, static_cast<std::uint64_t>(got));
    if (got == 0 && want > 0) lower_to(run.file_end, offset);
    return got;
}

std::ptrdiff_t read_in_run_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    return read_in_run(*static_cast<parallel_run*>(context), offset, into, capacity);
}

// Bytes of stretch `index`, which is at the turn, straight to the output.
bool write_at_turn(parallel_run& run, std::uint64_t index, const char* bytes, std::size_t size) {
    assert(run.turns.at_turn_unlocked(index));  // the ownership rule: no other thread writes
    (void)index;
    if (platform::write_through(run.out, bytes, size)) return true;
    run.turns.stop(scan_result::output_failed);
    return false;
}

// The same for each of `pieces` in order; none after one that failed.
bool write_pieces_at_turn(parallel_run& run, std::uint64_t index, const output_pieces& pieces) {
    bool written = true;
    for (auto [bytes, size] : pieces) written = written && write_at_turn(run, index, bytes, size);
    return written;
}

// The stretch holds the turn: its bytes go straight to the output.
bool write_out(stretch_scan& stretch, const char* bytes, std::size_t size) {
    assert(stretch.holds_turn);
    return write_at_turn(stretch.run, stretch.index, bytes, size);
}

// The buffers of `pieces` are free again.
void free_pieces(held_output& held, output_pieces& pieces) {
    for (auto piece : pieces) held.free.push_back(piece.first);  // within the capacity reserved
    pieces.clear();
}

// The thread's oldest output handed over has come back: its buffers are free.
void take_back_oldest(held_output& held) {
    free_pieces(held, held.handed[held.oldest_handed].pieces);
    held.oldest_handed = (held.oldest_handed + 1) % held.handed.size();
    --held.handed_count;
}

// Takes the turn once it has come, where the stretch continues the text.
turn_state take_turn(stretch_scan& stretch) {
    turn_state state = stretch.run.turns.take_turn(stretch.index, stretch.start);
    if (state == turn_state::now) stretch.holds_turn = true;
    return state;
}

// Waits for this stretch's turn and takes it; false when it will never come.
bool wait_for_turn(stretch_scan& stretch) {
    if (stretch.run.turns.wait_for_turn(stretch.index, stretch.start) != turn_state::now) return false;
    stretch.holds_turn = true;
    return true;
}

// Whether the stretch may write now, waiting for its turn when what it may
// keep is full (which shrinks the claims after it); false when its output
// will never be written. Where only no buffer is free, it waits for its
// thread's oldest output handed over to come back, or for its turn.
bool may_write(stretch_scan& stretch, std::size_t size) {
    if (stretch.holds_turn) return !stretch.run.turns.stopped();
    switch (take_turn(stretch)) {
        case turn_state::never: return false;
        case turn_state::now: return true;
        case turn_state::later: break;
    }
    held_output& held = stretch.held;
    bool fits = held.bytes + size <= stretch.run.options.held_output;
    while (fits && held.free.empty() && held.handed_count > 0) {
        switch (stretch.run.turns.wait_for_room(stretch.index, stretch.start, held.handed[held.oldest_handed])) {
            case turn_state::never: return false;
            case turn_state::now: stretch.holds_turn = true; return true;
            case turn_state::later: take_back_oldest(held); break;
        }
    }
    if (fits && !held.free.empty()) return true;
    stretch.run.turns.shrink_claims();
    return wait_for_turn(stretch);
}

// A read in this stretch found the file ending: nothing after it is
// written, so the stretches after it need read no further.
void end_text_after(stretch_scan& stretch) {
    if (stretch.holds_end_of_text) return;
    stretch.holds_end_of_text = true;
    stretch.run.turns.end_text_before(stretch.index + 1);
}

// A Ctrl-Z was read in this stretch: the text ends after it, at once if it
// continues the text written so far, otherwise once it is admitted.
void end_text_after_ctrl_z(stretch_scan& stretch) {
    if (stretch.holds_end_of_text || stretch.never_written) return;
    stretch.holds_end_of_text = true;
    stretch.run.turns.end_text_at_ctrl_z(stretch.index, stretch.start);
}

// The stretch's text as its scan reads it: from its first boundary on, up
// to the next boundary, which the walk finds in the bytes as they come;
// with none, to the end of the file.
std::ptrdiff_t read_stretch(void* context, char* into, std::size_t capacity) {
    auto& stretch = *static_cast<stretch_scan*>(context);
    if (stretch.run.turns.past_text(stretch.index)) return 0;  // never written
    if (stretch.walk.decided && stretch.walk.result.what == record_boundary::found) {
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, stretch.walk.result.at - stretch.at));
        if (capacity == 0) return 0;
    } else if (!stretch.walk.decided && stretch.at <= stretch.walk_from) {
        // The read that reaches the stretch's end takes a little past it:
        // the boundary is seldom further, and what lies after it is not ours.
        capacity = static_cast<std::size_t>(
            std::min<std::uint64_t>(capacity, stretch.walk_from - stretch.at + end_look_ahead));
    }
    std::ptrdiff_t got = read_in_run(stretch.run, stretch.at, into, capacity);
    if (got == 0) end_text_after(stretch);  // the end of the file ends the text
    if (got <= 0) return got;
    auto size = static_cast<std::size_t>(got);
    if (!stretch.walk.decided && stretch.at + size > stretch.walk.next &&
        walk_bytes(stretch.walk, into, size, stretch.at) && stretch.walk.result.what == record_boundary::found)
        size = static_cast<std::size_t>(stretch.walk.result.at - stretch.at);
    if (memo_text::text_end(into, into + size) != into + size) end_text_after_ctrl_z(stretch);
    stretch.at += size;
    return static_cast<std::ptrdiff_t>(size);
}

// A long line read again: only bytes the scan has had. Where the file no
// longer reaches them the text ends here: before the line, or, if some of it
// was written, after a failed read.
std::ptrdiff_t read_stretch_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto& stretch = *static_cast<stretch_scan*>(context);
    if (offset > stretch.at - stretch.start) return -1;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, stretch.at - stretch.start - offset));
    std::ptrdiff_t got = read_in_run(stretch.run, stretch.start + offset, into, want);
    if (got == 0 && want > 0) end_text_after(stretch);
    return got;
}

// Keeps the full buffer of the stretch's output, `size` bytes, and puts a
// free one in its place.
void hold(stretch_scan& stretch, std::size_t size) {
    held_output& held = stretch.held;
    held.pieces.emplace_back(stretch.out.buffer, size);  // within the capacity reserved
    held.bytes += size;
    stretch.out.buffer = held.free.back();
    held.free.pop_back();
}

// Writes what the stretch holds, in order, and frees its buffers.
bool write_held(stretch_scan& stretch) {
    assert(stretch.holds_turn);
    bool written = write_pieces_at_turn(stretch.run, stretch.index, stretch.held.pieces);
    drop_held(stretch.held);
    return written;
}

}  // namespace

bool make_held_output(held_output& held, std::unique_ptr<char[]>& storage, std::size_t held_bytes) {
    // As many as the bound fills: a stretch's buffers are full but for its
    // last, which fits beside them only where the bound is no whole number
    // of buffers. Without a free one, a stretch waits for its turn.
    std::size_t count = std::max<std::size_t>(
        1, (held_bytes + platform::output_buffer_size - 1) / platform::output_buffer_size);
    storage.reset(new (std::nothrow) char[count * platform::output_buffer_size]);
    if (storage == nullptr) return false;
    // Every buffer may be free at once, the output's own among them once it has been handed over.
    if (!made_or_none([&] {
            held.pieces.reserve(count);
            held.free.reserve(count + 1);
            held.handed.resize(count + 1);
            for (handed_output& handed : held.handed) handed.pieces.reserve(count);
        }))
        return false;
    for (std::size_t i = 0; i < count; ++i) held.free.push_back(storage.get() + i * platform::output_buffer_size);
    return true;
}

void drop_held(held_output& held) {
    free_pieces(held, held.pieces);
    held.bytes = 0;
}

// The drain of the stretch's own text output: `bytes` is its buffer.
bool deliver(void* context, const char* bytes, std::size_t size) {
    auto& stretch = *static_cast<stretch_scan*>(context);
    stretch.output += size;
    if (!may_write(stretch, size)) {
        stretch.never_written = true;
        return false;
    }
    assert(bytes == stretch.out.buffer);
    if (!stretch.holds_turn) {
        hold(stretch, size);
        return true;
    }
    return write_held(stretch) && write_out(stretch, bytes, size);
}

record_boundary first_boundary(parallel_run& run, std::uint64_t from, std::uint64_t limit, char* piece) {
    if (from == 0) return {record_boundary::found, 0};
    return find_record_boundary({nullptr, &run, read_in_run_at, 0}, from, limit, run.small_stretch, piece);
}

boundary_walk end_walk(const parallel_run& run, std::uint64_t start, std::uint64_t next) {
    if (start < next) return start_boundary_walk(next, run.file.size, run.small_stretch);
    return start_boundary_walk_at_line_start(start, run.file.size, run.small_stretch);
}

text_source stretch_source(stretch_scan& stretch) { return {read_stretch, &stretch, read_stretch_at, 0}; }

void write_handed_at_turn(parallel_run& run, output_to_write next) {
    while (next.output != nullptr) {
        // A failed write has stopped the run: the turn moves on to no more output.
        write_pieces_at_turn(run, next.index, next.output->pieces);
        next = run.turns.handed_written(next);
    }
}

void finish_scanned(stretch_scan& stretch) {
    stretch_turns& turns = stretch.run.turns;
    held_output& held = stretch.held;
    if (held.pieces.empty()) return write_handed_at_turn(stretch.run, turns.finish_done(stretch.index, stretch.at));
    // Its buffers (a pointer swap, no copy) go to the next place in the
    // ring, where the held pieces of the next stretch take their place.
    assert(!stretch.holds_turn && held.handed_count < held.handed.size());
    handed_output& handed = held.handed[(held.oldest_handed + held.handed_count++) % held.handed.size()];
    handed.pieces.swap(held.pieces);
    held.bytes = 0;
    write_handed_at_turn(stretch.run, turns.hand_over(stretch.index, stretch.at, handed));
}

}  // namespace finder
