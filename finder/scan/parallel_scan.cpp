// A big file is cut into stretches of a few MiB that threads scan at once,
// each with the same scan as a whole text gets. A stretch's scan starts at
// its first record boundary (just past an empty line, where the state of
// the scan is known: a record starts) and runs on past the stretch's end to
// the next boundary, which it finds in the bytes it reads; what lies before
// its first boundary belongs to the stretch before. A stretch with no
// boundary in it adds nothing of its own: the scan before it runs on
// through it, and the search for a boundary gives up at the stretch's end
// even inside a line, so a line that never ends costs one pass.
//
// Output goes out in the order of the text: the stretch whose turn it is
// writes straight to the output; the others keep what they find, up to a
// bound, and wait for their turn when it is full, so memory stays bounded
// even when every line is printed. A stretch that found nothing does not
// wait: the turn passes over it. Stretches start large; once one has had to
// wait with its output full, the ones claimed after it are small, so that
// their output fits what they may keep and the threads keep working.
//
// Where the text ends, and what a file that changes under the scan gives:
// - A read that finds the file ending (a read of 0: it shrank) ends the text
//   there: every later read stops there, and nothing from the stretches
//   after it is written.
// - A Ctrl-Z ends the text once its stretch is part of the text: the
//   stretches after it are then dropped.
// - A stretch is written only where the one before it ended. Where they
//   disagree about the bytes at their seam (the scan before found a boundary
//   that this stretch's search did not, or the reverse: a byte there changed
//   between their reads), no read came up short and the text goes on: the
//   stretch is scanned again from where the text written so far ends, as the
//   scan before would have gone on, and its first scan is dropped. No part
//   is written twice or passed over, and each byte written was read once.
// A failed read counts, as on one thread, only once the turn reaches its
// stretch: one that lies past the end of the text is dropped. A failed write
// stops every thread and their reads; a reader of the output that has gone
// is noticed every few MiB even when nothing is written.
//
// All the memory of a run is made before its first helper thread starts,
// and no helper allocates; without it the file is scanned on one thread.
#include "finder/scan/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "finder/scan/block_scan.h"
#include "finder/scan/record_boundary.h"
#include "memo_text/reading_rules.h"
#include "platform/usable_cores.h"

namespace finder {

namespace {

// At most a thread for each usable core, and no more than 6: on a 15-core
// machine, the 256 MiB memo warm, under taskset, best of 20 runs, in ms for
// 1, 2, 4, 6, 8, 12 and 15 threads: pread in 1 MiB pieces 32.9 20.1 14.6 12.1
// 12.9 12.7 12.7; the rare word 38.6 23.6 17.4 14.6 14.3 20.9 21.5. Past 6
// the page cache gives no more.
constexpr unsigned most_threads = 6;
// Once the output presses, one thread writes and the rest only scan ahead
// to hold what they find: past 4 of them, a run that prints most lines is
// slower, not faster (frequent ':' through a pipe, best of 15: 194 ms with
// the extra threads stopped, 206 ms with them on, 171 ms with 4 in all).
constexpr unsigned threads_when_pressed = 4;
// Stretches: four for each thread, so that a slow one does not hold the
// others up, and between these sizes, so that each pays for its start.
// Under output pressure they are an eighth of that, at least a MiB.
constexpr std::uint64_t stretches_per_thread = 4;
constexpr std::uint64_t smallest_stretch = 1u << 20, largest_stretch = 16u << 20;
constexpr std::uint64_t pressure_shrink = 8;
// How many stretches may be claimed from the one at the turn on: their
// records are a ring made before the threads start.
constexpr std::uint64_t stretches_ahead = 64;
// Whether the output's reader has gone is asked after this many bytes read.
constexpr std::uint64_t bytes_between_probes = 4u << 20;
// How far the first read past a stretch's end looks for the boundary.
constexpr std::uint64_t end_look_ahead = 4096;

// Where a claimed stretch stands. The turn waits at the first two and
// passes over the others.
enum class stretch_state {
    scanning,     // its thread scans it
    holding,      // scanned; its thread waits for the turn to write what it found
    done,         // scanned [start, end), and nothing is left to write
    no_boundary,  // no record starts in it: it covers nothing, the scan before it runs on through it
    failed,       // a read failed or memory ran out in it: the run fails if it is part of the text
};

struct stretch_record {
    stretch_state state = stretch_state::scanning;
    bool start_known = false;  // its first boundary was found, at `start`
    bool ends_text = false;    // a Ctrl-Z was read in it: the text ends after it, once it is admitted
    std::uint64_t start = 0, end = 0;
    std::uint64_t limit = 0;  // where its share of the file ends: its first boundary starts before it
    scan_result failure = scan_result::ok;
};

// What the threads of one run share.
//
// Ownership: only the thread whose stretch holds the turn writes to `out`,
// and only it moves `turn` and `written_to` (under `lock`, so that the others
// see them). Writes need no lock, and a stretch keeps the turn until its
// thread passes it on.
struct run {
    scan_mode mode;
    std::string_view pattern;
    text_source file;
    platform::text_output& out;
    scan_options options;
    std::uint64_t small_stretch;                // the size once output presses; every stretch is a multiple
    std::unique_ptr<stretch_record[]> records;  // stretch i's is at i % stretches_ahead
    std::mutex lock{};
    std::condition_variable turn_passed{};
    // Guarded by `lock`:
    std::uint64_t next_size = 0;   // how big the next stretch is
    bool pressed = false;          // a stretch has waited with what it may keep full
    std::uint64_t claimed = 0;     // stretches handed out so far
    std::uint64_t cursor = 0;      // where the next one begins
    std::uint64_t turn = 0;        // the stretch whose output goes out now
    std::uint64_t written_to = 0;  // where the text written so far ends
    bool again = false;            // the stretch at the turn is to be scanned again, from `written_to`
    scan_result result = scan_result::ok;
    // Written under `lock`; atomic, since every read looks at them without it:
    std::atomic<bool> stopped{false};                         // a failure: every thread stops, and its reads
    std::atomic<std::uint64_t> text_ends_before{UINT64_MAX};  // the first stretch that is no part of the text
    // Atomic, lowered by any read that finds the file ending there:
    std::atomic<std::uint64_t> file_end{UINT64_MAX};
    std::atomic<std::uint64_t> read_bytes{0};
};

// One stretch's scan: the file seen from `start` on, the output in order.
struct stretch {
    run& shared;
    std::uint64_t index;
    std::uint64_t start, at;
    boundary_walk walk;              // for the boundary that ends the stretch
    std::uint64_t walk_from;         // where that walk begins
    std::string& held;               // found before this stretch's turn
    bool holds_end_of_text = false;  // a Ctrl-Z or the end of the file was read
    bool holds_turn = false;         // its output goes straight out
    bool never_written = false;      // its turn never comes: the run stopped, or the text ended before it
};

// All the memory one thread uses, made whole before any helper starts.
struct worker_memory {
    scan_memory scan;
    platform::text_output out;
    std::string held;
    std::unique_ptr<char[]> piece;  // for the search of a stretch's first boundary
};

stretch_record& record_of(run& shared, std::uint64_t index) { return shared.records[index % stretches_ahead]; }

void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    for (std::uint64_t now = value.load(std::memory_order_relaxed);
         to < now && !value.compare_exchange_weak(now, to, std::memory_order_relaxed);) {
    }
}

// `lock` is held.
void stop_locked(run& shared, scan_result why) {
    if (!shared.stopped) shared.result = why;
    shared.stopped = true;
    shared.turn_passed.notify_all();
}

void stop(run& shared, scan_result why) {
    std::lock_guard<std::mutex> hold(shared.lock);
    stop_locked(shared, why);
}

// Nothing from stretch `index` on is part of the text. `lock` is held.
void end_text_before(run& shared, std::uint64_t index) {
    lower_to(shared.text_ends_before, index);
    shared.turn_passed.notify_all();
}

// The stretch at the turn disagrees with the text written so far about
// the bytes at its seam: its work is dropped, and it is to be scanned again
// from where that text ends, by the next thread to claim work. `lock` is held.
void scan_again(run& shared) {
    stretch_record& record = record_of(shared, shared.turn);
    stretch_record again{};
    again.start_known = true;
    again.start = shared.written_to;
    again.limit = record.limit;
    record = again;
    shared.again = true;
    shared.turn_passed.notify_all();
}

// The one rule for the stretch at the turn, scanned from `start`: it is
// admitted to the text only where it starts where the text written so far
// ends; otherwise it is scanned again from there. Returns whether it was
// admitted; one that read a Ctrl-Z then ends the text. `lock` is held.
bool admit_to_text(run& shared, std::uint64_t start) {
    if (start != shared.written_to) {
        scan_again(shared);
        return false;
    }
    if (record_of(shared, shared.turn).ends_text) end_text_before(shared, shared.turn + 1);
    return true;
}

// Every few MiB read: has the output's reader gone? Its probe may run on
// any thread; it looks at the output and changes nothing.
void probe_after(run& shared, std::uint64_t got) {
    std::uint64_t before = shared.read_bytes.fetch_add(got, std::memory_order_relaxed);
    if (before / bytes_between_probes == (before + got) / bytes_between_probes || shared.out.gone == nullptr) return;
    if (shared.out.gone(shared.out.context)) stop(shared, scan_result::output_failed);
}

// Every read of the run goes here. After a stop it reads nothing; past the
// point where the file was found to end, it finds the end again.
std::ptrdiff_t read_in_run(run& shared, std::uint64_t offset, char* into, std::size_t want) {
    if (shared.stopped.load(std::memory_order_relaxed)) return -1;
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
    assert(part.holds_turn && shared.turn == part.index);  // the ownership rule: no other thread writes
    if (size == 0 || shared.out.drain(shared.out.context, bytes, size)) return true;
    stop(shared, scan_result::output_failed);
    return false;
}

enum class turn_state { now, later, never };

// Where this stretch stands: its turn has come, is yet to come, or never
// will (a failure, or the text ended before it). `lock` is held.
turn_state turn_of_locked(const run& shared, const stretch& part) {
    if (shared.stopped || part.index >= shared.text_ends_before) return turn_state::never;
    return shared.turn == part.index ? turn_state::now : turn_state::later;
}

// Takes the turn once it has come, where the stretch continues the text.
// `lock` is held.
turn_state take_turn_locked(run& shared, stretch& part) {
    turn_state state = turn_of_locked(shared, part);
    if (state != turn_state::now) return state;
    if (!admit_to_text(shared, part.start)) return turn_state::never;
    part.holds_turn = true;
    return state;
}

turn_state take_turn(stretch& part) {
    std::lock_guard<std::mutex> hold(part.shared.lock);
    return take_turn_locked(part.shared, part);
}

// Waits for this stretch's turn and takes it; false when it will never come.
bool wait_for_turn(stretch& part) {
    run& shared = part.shared;
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.turn_passed.wait(hold, [&] { return turn_of_locked(shared, part) != turn_state::later; });
    return take_turn_locked(shared, part) == turn_state::now;
}

// A stretch had to wait with its output full: later ones are made small,
// and the threads past the first few claim no more.
void press(run& shared) {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.next_size = std::min(shared.next_size, shared.small_stretch);
    shared.pressed = true;
}

// Whether the stretch may write now, waiting for its turn when what it may
// keep is full; false when its output will never be written.
bool may_write(stretch& part, std::size_t size) {
    if (part.holds_turn) return !part.shared.stopped.load(std::memory_order_relaxed);
    switch (take_turn(part)) {
        case turn_state::never: return false;
        case turn_state::now: return true;
        case turn_state::later: break;
    }
    if (part.held.size() + size <= part.shared.options.held_output) return true;
    press(part.shared);
    return wait_for_turn(part);
}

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

// A read in this stretch found the file ending: nothing after it is
// written, so the stretches after it need read no further.
void end_text_after(stretch& part) {
    if (part.holds_end_of_text) return;
    part.holds_end_of_text = true;
    std::lock_guard<std::mutex> hold(part.shared.lock);
    end_text_before(part.shared, part.index + 1);
}

// A Ctrl-Z was read in this stretch: the text ends after it, at once if it
// continues the text written so far, otherwise once it is admitted.
void end_text_after_ctrl_z(stretch& part) {
    run& shared = part.shared;
    if (part.holds_end_of_text || part.never_written) return;
    part.holds_end_of_text = true;
    std::lock_guard<std::mutex> hold(shared.lock);
    if (shared.turn == part.index && part.start == shared.written_to)
        end_text_before(shared, part.index + 1);
    else
        record_of(shared, part.index).ends_text = true;
}

// The stretch's text as its scan reads it: from its first boundary on, up
// to the next boundary, which the walk finds in the bytes as they come;
// with none, to the end of the file.
std::ptrdiff_t read_stretch(void* context, char* into, std::size_t capacity) {
    auto& part = *static_cast<stretch*>(context);
    if (part.index >= part.shared.text_ends_before.load(std::memory_order_relaxed)) return 0;  // never written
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
    if (std::memchr(into, memo_text::ctrl_z, size) != nullptr) end_text_after_ctrl_z(part);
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

// The point past the first empty line that starts in [from, limit).
record_boundary first_boundary(run& shared, std::uint64_t from, std::uint64_t limit, char* piece) {
    if (from == 0) return {record_boundary::found, 0};
    return find_record_boundary({nullptr, &shared, read_in_run_at, 0}, from, limit, shared.small_stretch, piece);
}

// The walk for the boundary that ends a stretch starting at `start`: the
// first empty line that starts at or after `next` and before the size the
// file had at open (no stretch starts after that).
boundary_walk end_walk(const run& shared, std::uint64_t start, std::uint64_t next) {
    if (start < next) return start_boundary_walk(next, shared.file.size, shared.small_stretch);
    return start_boundary_walk_at_line_start(start, shared.file.size, shared.small_stretch);
}

// What the turn does at the stretch it has reached, or whose record has just
// changed: it passes over every stretch that is done, that covers nothing,
// or that the text ends before, and stops at one whose thread still works
// on it, or that is to be scanned again. A failed one fails the run there.
// `lock` is held, by the thread of the stretch at the turn.
void settle_turn(run& shared, [[maybe_unused]] const stretch& part) {
    assert(shared.turn == part.index);  // the ownership rule: only this thread moves the turn
    while (!shared.stopped && shared.turn < shared.claimed && shared.turn < shared.text_ends_before) {
        const stretch_record& at = record_of(shared, shared.turn);
        if (at.state == stretch_state::scanning || at.state == stretch_state::holding) break;
        // Covering nothing, it must lie inside the scan before: that one's
        // boundary is past the first empty line that starts after it.
        if (at.state == stretch_state::no_boundary && shared.written_to <= at.limit) {
            scan_again(shared);
            break;
        }
        bool covers = at.state != stretch_state::no_boundary && at.start_known;
        if (covers && !admit_to_text(shared, at.start)) break;
        if (at.state == stretch_state::failed) {
            stop_locked(shared, at.failure);
            break;
        }
        if (at.state == stretch_state::done) shared.written_to = at.end;
        ++shared.turn;
    }
    shared.turn_passed.notify_all();
}

// The stretch has come to rest in `state`; if it is at the turn, the turn
// moves on from it. `lock` is held.
void set_state_locked(run& shared, const stretch& part, stretch_state state) {
    record_of(shared, part.index).state = state;
    if (shared.turn == part.index) settle_turn(shared, part);
}

// The stretch's scan failed. That fails the run once the turn reaches it,
// unless the text ends before it.
void finish_failed(run& shared, const stretch& part, scan_result failure) {
    std::lock_guard<std::mutex> hold(shared.lock);
    record_of(shared, part.index).failure = failure;
    set_state_locked(shared, part, stretch_state::failed);
}

// The stretch has no boundary: the turn passes over it.
void finish_without_boundary(run& shared, const stretch& part) {
    std::lock_guard<std::mutex> hold(shared.lock);
    set_state_locked(shared, part, stretch_state::no_boundary);
}

// The stretch is scanned: with nothing held it is done at once, and the
// turn passes over it when it comes; what it holds it writes in its turn.
void finish_scanned(run& shared, stretch& part) {
    std::unique_lock<std::mutex> hold(shared.lock);
    record_of(shared, part.index).end = part.at;
    if (!part.held.empty() && !part.holds_turn) {
        record_of(shared, part.index).state = stretch_state::holding;
        hold.unlock();
        if (!wait_for_turn(part) || !write_out(part, part.held.data(), part.held.size())) return;
        hold.lock();
    }
    set_state_locked(shared, part, stretch_state::done);
}

// The stretch's first boundary is known: the turn can judge it before it is done.
void record_start(run& shared, const stretch& part) {
    std::lock_guard<std::mutex> hold(shared.lock);
    stretch_record& record = record_of(shared, part.index);
    record.start_known = true;
    record.start = part.start;
}

// A stretch handed to a thread: [begin, next) of the file, its first
// boundary still to be found, or known to be at `begin` when it is scanned
// again.
struct claimed_stretch {
    std::uint64_t index, begin, next;
    bool start_known;
};

void scan_stretch(run& shared, worker_memory& memory, const claimed_stretch& claimed) {
    record_boundary first = claimed.start_known
                                ? record_boundary{record_boundary::found, claimed.begin}
                                : first_boundary(shared, claimed.begin, claimed.next, memory.piece.get());
    memory.held.clear();
    boundary_walk walk = end_walk(shared, first.at, claimed.next);
    stretch part{shared, claimed.index, first.at, first.at, walk, walk.next, memory.held};
    if (first.what == record_boundary::read_error) return finish_failed(shared, part, scan_result::read_error);
    if (first.what == record_boundary::none) return finish_without_boundary(shared, part);
    record_start(shared, part);
    platform::text_output& out = memory.out;
    out.drain = deliver;
    out.context = &part;
    out.failed = false;
    out.used = 0;
    text_source view{read_stretch, &part, read_stretch_at, 0};
    scan_result result = scan_records_in(memory.scan, shared.mode, shared.pattern, view, out);
    if (result == scan_result::ok && !platform::flush(out)) result = scan_result::output_failed;
    if (part.never_written) return;                    // no part of the text, or the run has stopped
    if (result == scan_result::output_failed) return;  // the output failed: the run has stopped
    if (result != scan_result::ok) return finish_failed(shared, part, result);
    finish_scanned(shared, part);
}

// The next stretch for thread `worker` to scan: the one at the turn where
// it is to be scanned again, which any thread takes, or the next in the
// order of the text; false when there is none left, the run has stopped or
// its text has ended, or the output presses and this thread is one too
// many. It waits while the ring of records is full.
bool claim(run& shared, std::size_t worker, claimed_stretch& claimed) {
    std::unique_lock<std::mutex> hold(shared.lock);
    auto nothing_left = [&] {
        return shared.stopped || shared.cursor >= shared.file.size || shared.claimed >= shared.text_ends_before ||
               (shared.pressed && worker >= threads_when_pressed);
    };
    shared.turn_passed.wait(
        hold, [&] { return shared.again || nothing_left() || shared.claimed < shared.turn + stretches_ahead; });
    if (shared.again && !shared.stopped) {
        shared.again = false;
        const stretch_record& record = record_of(shared, shared.turn);
        claimed = {shared.turn, record.start, record.limit, true};
        return true;
    }
    if (nothing_left()) return false;
    claimed = {shared.claimed++, shared.cursor, std::min(shared.file.size, shared.cursor + shared.next_size), false};
    record_of(shared, claimed.index) = {};
    record_of(shared, claimed.index).limit = shared.cursor = claimed.next;
    if (shared.cursor >= shared.file.size) shared.turn_passed.notify_all();  // none left: no thread waits to claim
    return true;
}

// What thread `worker` does (0 is the one that started the scan, which
// never stops early): stretch after stretch, as long as there are any.
void work(run& shared, worker_memory& memory, std::size_t worker) {
    for (claimed_stretch claimed{}; claim(shared, worker, claimed);) scan_stretch(shared, memory, claimed);
}

// One thread's memory, whole; false when there is not enough of it.
bool make_worker_memory(worker_memory& memory, const run& shared) {
    if (!make_scan_memory(memory.scan, shared.pattern.size(), shared.file, shared.options)) return false;
    memory.piece.reset(new (std::nothrow) char[boundary_piece_size]);
    if (memory.piece == nullptr) return false;
    try {
        memory.held.reserve(shared.options.held_output);  // all it may hold: it never grows past it
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// The memory of up to `count` threads, each whole; as many as there is memory for.
std::vector<std::unique_ptr<worker_memory>> make_workers(const run& shared, unsigned count) {
    std::vector<std::unique_ptr<worker_memory>> workers;
    try {
        workers.reserve(count);
    } catch (const std::bad_alloc&) {
        return workers;
    }
    for (unsigned i = 0; i < count; ++i) {
        std::unique_ptr<worker_memory> memory{new (std::nothrow) worker_memory()};
        if (memory == nullptr || !make_worker_memory(*memory, shared)) break;
        workers.push_back(std::move(memory));  // within the capacity reserved
    }
    return workers;
}

unsigned thread_count(const scan_options& options) {
    if (options.threads != 0) return options.threads;
    return std::min(platform::usable_cores(), most_threads);
}

std::uint64_t stretch_size(std::uint64_t size, const scan_options& options, unsigned threads) {
    if (options.stretch_size != 0) return options.stretch_size;
    return std::clamp(size / (threads * stretches_per_thread), smallest_stretch, largest_stretch);
}

// The helpers, each with its memory; as many as the system gives threads for.
std::vector<std::thread> start_helpers(run& shared, std::vector<std::unique_ptr<worker_memory>>& workers) {
    std::vector<std::thread> helpers;
    try {
        helpers.reserve(workers.size());
    } catch (const std::bad_alloc&) {
        return helpers;
    }
    for (std::size_t i = 1; i < workers.size(); ++i) {
        try {
            helpers.emplace_back(work, std::ref(shared), std::ref(*workers[i]), i);
        } catch (const std::exception&) {  // no thread, or no memory for one
            break;                         // fewer threads: the others work through the rest
        }
    }
    return helpers;
}

}  // namespace

bool scans_in_parallel(text_source source, const scan_options& options) {
    return source.read_at != nullptr && source.size >= options.parallel_from;
}

scan_result scan_records_in_parallel(scan_mode mode, std::string_view pattern, text_source source,
                                     platform::text_output& out, const scan_options& options) {
    if (!platform::flush(out)) return scan_result::output_failed;
    // The cores are asked once: the count sizes the stretches and the threads alike.
    unsigned threads = thread_count(options);
    std::uint64_t size = stretch_size(source.size, options, threads);
    std::uint64_t small = options.stretch_size != 0 ? std::max<std::uint64_t>(1, size / pressure_shrink)
                                                    : std::max(smallest_stretch, size / pressure_shrink);
    size -= size % small;  // stretches meet only at multiples of the small size
    run shared{mode, pattern, source, out, options, small, nullptr};
    shared.next_size = size;
    shared.records.reset(new (std::nothrow) stretch_record[stretches_ahead]);
    std::vector<std::unique_ptr<worker_memory>> workers;
    if (shared.records != nullptr) workers = make_workers(shared, threads);
    // Without memory for every thread's part, or without the threads, the
    // file is scanned the one-thread way, in the first thread's memory.
    if (workers.empty()) return scan_records_alone(mode, pattern, source, out, options);
    bool alone_is_asked = options.threads == 1;
    if (workers.size() < threads && !alone_is_asked)
        return scan_records_in(workers.front()->scan, mode, pattern, source, out);
    std::vector<std::thread> helpers = start_helpers(shared, workers);
    if (helpers.empty() && !alone_is_asked) return scan_records_in(workers.front()->scan, mode, pattern, source, out);
    work(shared, *workers.front(), 0);
    for (std::thread& helper : helpers) helper.join();
    if (shared.result == scan_result::output_failed) out.failed = true;
    return shared.result;
}

}  // namespace finder
