#include "finder/scan/stretch_view.h"

#include <algorithm>
#include <cassert>

#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// Whether the output's reader has gone is asked after this many bytes read.
constexpr std::uint64_t bytes_between_probes = 4u << 20;
// How far the first read past a stretch's end looks for the boundary.
constexpr std::uint64_t end_look_ahead = 4096;

// Every few MiB read: has the output's reader gone? Its probe may run on
// any thread; it looks at the output and changes nothing.
void probe_after(run& shared, std::uint64_t got) {
    std::uint64_t before = shared.read_bytes.fetch_add(got, std::memory_order_relaxed);
    if (before / bytes_between_probes == (before + got) / bytes_between_probes) return;
    if (platform::reader_has_gone(shared.out)) shared.turns.stop(scan_result::output_failed);
}

// Every read of the run goes here. After a stop it reads nothing; past the
// point where the file was found to end, it finds the end again.
std::ptrdiff_t read_in_run(run& shared, std::uint64_t offset, char* into, std::size_t want) {
    if (shared.turns.stopped()) return -1;
    std::uint64_t end = shared.file_end.load(std::memory_order_relaxed);
    if (offset >= end) return 0;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - offset));
    std::ptrdiff_t got = shared.file.read_at(shared.file.context, offset, into, want);
    if (got > 0) probe_after(shared, static_cast<std::uint64_t>(got));
    if (got == 0 && want > 0) lower_to(shared.file_end, offset);
    return got;
}

std::ptrdiff_t read_in_run_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    return read_in_run(*static_cast<run*>(context), offset, into, capacity);
}

// The stretch holds the turn: its bytes go straight to the output.
bool write_out(stretch& part, const char* bytes, std::size_t size) {
    run& shared = part.shared;
    assert(part.holds_turn && shared.turns.at_turn_unlocked(part.index));  // the ownership rule: no other thread writes
    if (platform::write_through(shared.out, bytes, size)) return true;
    shared.turns.stop(scan_result::output_failed);
    return false;
}

// Takes the turn once it has come, where the stretch continues the text.
turn_state take_turn(stretch& part) {
    turn_state state = part.shared.turns.take_turn(part.index, part.start);
    if (state == turn_state::now) part.holds_turn = true;
    return state;
}

// Waits for this stretch's turn and takes it; false when it will never come.
bool wait_for_turn(stretch& part) {
    if (part.shared.turns.wait_for_turn(part.index, part.start) != turn_state::now) return false;
    part.holds_turn = true;
    return true;
}

// Whether the stretch may write now, waiting for its turn when what it may
// keep is full (which presses the run); false when its output will never be
// written.
bool may_write(stretch& part, std::size_t size) {
    if (part.holds_turn) return !part.shared.turns.stopped();
    switch (take_turn(part)) {
        case turn_state::never: return false;
        case turn_state::now: return true;
        case turn_state::later: break;
    }
    if (part.held.size() + size <= part.shared.options.held_output) return true;
    part.shared.turns.press();
    return wait_for_turn(part);
}

// A read in this stretch found the file ending: nothing after it is
// written, so the stretches after it need read no further.
void end_text_after(stretch& part) {
    if (part.holds_end_of_text) return;
    part.holds_end_of_text = true;
    part.shared.turns.end_text_before(part.index + 1);
}

// A Ctrl-Z was read in this stretch: the text ends after it, at once if it
// continues the text written so far, otherwise once it is admitted.
void end_text_after_ctrl_z(stretch& part) {
    if (part.holds_end_of_text || part.never_written) return;
    part.holds_end_of_text = true;
    part.shared.turns.end_text_at_ctrl_z(part.index, part.start);
}

// The stretch's text as its scan reads it: from its first boundary on, up
// to the next boundary, which the walk finds in the bytes as they come;
// with none, to the end of the file.
std::ptrdiff_t read_stretch(void* context, char* into, std::size_t capacity) {
    auto& part = *static_cast<stretch*>(context);
    if (part.shared.turns.past_text(part.index)) return 0;  // never written
    if (part.walk.decided && part.walk.result.what == record_boundary::found) {
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, part.walk.result.at - part.at));
        if (capacity == 0) return 0;
    } else if (!part.walk.decided && part.at <= part.walk_from) {
        // The read that reaches the stretch's end takes a little past it:
        // the boundary is seldom further, and what lies after it is not ours.
        capacity = static_cast<std::size_t>(
            std::min<std::uint64_t>(capacity, part.walk_from - part.at + end_look_ahead));
    }
    std::ptrdiff_t got = read_in_run(part.shared, part.at, into, capacity);
    if (got == 0) end_text_after(part);  // the end of the file ends the text
    if (got <= 0) return got;
    auto size = static_cast<std::size_t>(got);
    if (!part.walk.decided && part.at + size > part.walk.next && walk_bytes(part.walk, into, size, part.at) &&
        part.walk.result.what == record_boundary::found)
        size = static_cast<std::size_t>(part.walk.result.at - part.at);
    if (memo_text::text_end(into, into + size) != into + size) end_text_after_ctrl_z(part);
    part.at += size;
    return static_cast<std::ptrdiff_t>(size);
}

// A long line read again: only bytes the scan has had. Where the file no
// longer reaches them the text ends here: before the line, or, if some of it
// was written, after a failed read.
std::ptrdiff_t read_stretch_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto& part = *static_cast<stretch*>(context);
    if (offset > part.at - part.start) return -1;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, part.at - part.start - offset));
    std::ptrdiff_t got = read_in_run(part.shared, part.start + offset, into, want);
    if (got == 0 && want > 0) end_text_after(part);
    return got;
}

}  // namespace

// The drain of the stretch's own text output.
bool deliver(void* context, const char* bytes, std::size_t size) {
    auto& part = *static_cast<stretch*>(context);
    if (!may_write(part, size)) {
        part.never_written = true;
        return false;
    }
    if (!part.holds_turn) {
        part.held.append(bytes, size);  // within the capacity reserved
        return true;
    }
    bool written = write_out(part, part.held.data(), part.held.size()) && write_out(part, bytes, size);
    part.held.clear();
    return written;
}

record_boundary first_boundary(run& shared, std::uint64_t from, std::uint64_t limit, char* piece) {
    if (from == 0) return {record_boundary::found, 0};
    return find_record_boundary({nullptr, &shared, read_in_run_at, 0}, from, limit, shared.small_stretch, piece);
}

boundary_walk end_walk(const run& shared, std::uint64_t start, std::uint64_t next) {
    if (start < next) return start_boundary_walk(next, shared.file.size, shared.small_stretch);
    return start_boundary_walk_at_line_start(start, shared.file.size, shared.small_stretch);
}

text_source stretch_source(stretch& part) { return {read_stretch, &part, read_stretch_at, 0}; }

void finish_scanned(stretch& part) {
    stretch_turns& turns = part.shared.turns;
    if (!part.held.empty() && !part.holds_turn) {
        turns.hold_output(part.index, part.at);
        if (!wait_for_turn(part) || !write_out(part, part.held.data(), part.held.size())) return;
    }
    turns.finish_done(part.index, part.at);
}

}  // namespace finder
