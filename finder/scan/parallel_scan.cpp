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
// The text ends at the first Ctrl-Z, or where a read first finds the file
// ending (it shrank): every later read stops there, and nothing from the
// stretches after it is written. A stretch is written only where the one
// before it ended, so a file that changes under the scan never has a part
// written twice or passed over. A failed write or read stops every thread
// and their reads; a reader of the output that has gone is noticed every
// few MiB even when nothing is written.
#include "finder/scan/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <exception>
#include <thread>
#include <vector>

#include "finder/scan/block_scan.h"
#include "finder/scan/line_buffer.h"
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
// Stretches: four for each thread, so that a slow one does not hold the
// others up, and between these sizes, so that each pays for its start.
// Under output pressure they are an eighth of that, at least a MiB.
constexpr std::uint64_t stretches_per_thread = 4;
constexpr std::uint64_t smallest_stretch = 1u << 20, largest_stretch = 16u << 20;
constexpr std::uint64_t pressure_shrink = 8;
// Whether the output's reader has gone is asked after this many bytes read.
constexpr std::uint64_t bytes_between_probes = 4u << 20;
// How far the first read past a stretch's end looks for the boundary.
constexpr std::uint64_t end_look_ahead = 4096;

// What the run knows of each stretch once it is done.
struct stretch_record {
    bool finished = false;   // done, with nothing left to write
    bool scanned = false;    // it had a boundary and scanned [start, end)
    bool ends_text = false;  // its scan met a Ctrl-Z or the end of the file
    std::uint64_t start = 0, end = 0;
};

struct run {
    scan_mode mode;
    std::string_view pattern;
    text_source file;
    platform::text_output& out;
    scan_options options;
    std::uint64_t small_stretch;  // the size once output presses
    std::uint64_t next_size;      // how big the next stretch is; guarded by `lock`
    std::mutex lock{};
    std::condition_variable turn_passed{};
    // Guarded by `lock`:
    std::uint64_t claimed = 0;                   // stretches handed out so far
    std::uint64_t cursor = 0;                    // where the next one begins
    std::vector<stretch_record> stretches{};     // one for each claimed
    std::uint64_t turn = 0;                      // the stretch whose output goes out now
    std::uint64_t written_to = 0;                // where the text written so far ends
    scan_result result = scan_result::ok;
    // Atomic, since every read looks at them without the lock:
    std::atomic<bool> stopped{false};  // a failure, set under the lock: every thread stops, and its reads
    // The first stretch that is no part of the text. A stretch that reads
    // the end of the text lowers it at once, without the lock: nothing after
    // it is ever written, so those after it stop reading. The turn passing
    // on from that stretch, or the stop, wakes whoever waits.
    std::atomic<std::uint64_t> text_ends_before{UINT64_MAX};
    std::atomic<std::uint64_t> file_end{UINT64_MAX};  // where a read first found the file ending
    std::atomic<std::uint64_t> read_bytes{0};
};

// One stretch's scan: the file seen from `start` on, the output in order.
struct stretch {
    run& r;
    std::uint64_t index;
    std::uint64_t start, at;
    boundary_walk walk;       // for the boundary that ends the stretch
    std::uint64_t walk_from;  // where that walk begins
    bool holds_end_of_text;   // a Ctrl-Z or the end of the file was read
    std::string& held;        // found before this stretch's turn
};

// What a thread keeps from stretch to stretch, so that it allocates once.
struct worker_memory {
    line_buffer buffer;
    platform::text_output out;
    std::string held;
};

void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    for (std::uint64_t now = value.load(std::memory_order_relaxed);
         to < now && !value.compare_exchange_weak(now, to, std::memory_order_relaxed);) {
    }
}

void stop(run& r, scan_result why) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.stopped) r.result = why;
    r.stopped = true;
    r.turn_passed.notify_all();
}

// Every few MiB read: has the output's reader gone? Its probe may run on
// any thread; it looks at the output and changes nothing.
void probe_after(run& r, std::uint64_t got) {
    std::uint64_t before = r.read_bytes.fetch_add(got, std::memory_order_relaxed);
    if (before / bytes_between_probes == (before + got) / bytes_between_probes || r.out.gone == nullptr) return;
    if (r.out.gone(r.out.context)) stop(r, scan_result::output_failed);
}

// Every read of the run goes here. After a stop it reads nothing; past the
// point where the file was found to end, it finds the end again.
std::ptrdiff_t read_file_at(run& r, std::uint64_t offset, char* into, std::size_t want) {
    if (r.stopped.load(std::memory_order_relaxed)) return -1;
    std::uint64_t end = r.file_end.load(std::memory_order_relaxed);
    if (offset >= end) return 0;
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, end - offset));
    std::ptrdiff_t got = r.file.read_at(r.file.context, offset, into, want);
    if (got > 0) probe_after(r, static_cast<std::uint64_t>(got));
    if (got == 0 && want > 0) lower_to(r.file_end, offset);
    return got;
}

std::ptrdiff_t read_run_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    return read_file_at(*static_cast<run*>(context), offset, into, capacity);
}

bool write_out(run& r, const char* bytes, std::size_t size) {
    if (size == 0 || r.out.drain(r.out.context, bytes, size)) return true;
    stop(r, scan_result::output_failed);
    return false;
}

enum class turn_state { now, later, never };

// Where this stretch stands: its turn has come, is yet to come, or never
// will (a failure, or the text ended before it). A stretch that does not
// start where the text written so far ends is no part of it: the file
// changed under the scan, and the text ends there. `lock` is held.
turn_state turn_of_locked(run& r, const stretch& s) {
    if (r.stopped || s.index >= r.text_ends_before) return turn_state::never;
    if (r.turn != s.index) return turn_state::later;
    if (s.start != r.written_to) {
        lower_to(r.text_ends_before, s.index);
        r.turn_passed.notify_all();
        return turn_state::never;
    }
    return turn_state::now;
}

turn_state turn_of(stretch& s) {
    std::lock_guard<std::mutex> hold(s.r.lock);
    return turn_of_locked(s.r, s);
}

// Waits for this stretch's turn; false when it will never come.
bool wait_for_turn(stretch& s) {
    run& r = s.r;
    std::unique_lock<std::mutex> hold(r.lock);
    turn_state state;
    r.turn_passed.wait(hold, [&] { return (state = turn_of_locked(r, s)) != turn_state::later; });
    return state == turn_state::now;
}

// A stretch had to wait with its output full: later ones are made small.
void press(run& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    r.next_size = std::min(r.next_size, r.small_stretch);
}

// The drain of the stretch's own text output.
bool deliver(void* context, const char* bytes, std::size_t size) {
    auto& s = *static_cast<stretch*>(context);
    switch (turn_of(s)) {
        case turn_state::never: return false;
        case turn_state::later:
            if (s.held.size() + size <= s.r.options.held_output) {
                s.held.append(bytes, size);  // within the capacity reserved
                return true;
            }
            press(s.r);
            if (!wait_for_turn(s)) return false;
            break;
        case turn_state::now: break;
    }
    bool written = write_out(s.r, s.held.data(), s.held.size()) && write_out(s.r, bytes, size);
    s.held.clear();
    return written;
}

// The text ends in this stretch: nothing after it is written, so the
// stretches after it need read no further.
void ends_text(stretch& s) {
    s.holds_end_of_text = true;
    lower_to(s.r.text_ends_before, s.index + 1);
}

// The stretch's text as its scan reads it: from its first boundary on, up
// to the next boundary, which the walk finds in the bytes as they come;
// with none, to the end of the file.
std::ptrdiff_t read_stretch(void* context, char* into, std::size_t capacity) {
    auto& s = *static_cast<stretch*>(context);
    if (s.index >= s.r.text_ends_before.load(std::memory_order_relaxed)) return 0;  // nothing of it is written
    if (s.walk.decided && s.walk.result.what == record_boundary::found) {
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, s.walk.result.at - s.at));
        if (capacity == 0) return 0;
    } else if (!s.walk.decided && s.at <= s.walk_from) {
        // The read that reaches the stretch's end takes a little past it:
        // the boundary is seldom further, and what lies after it is not ours.
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, s.walk_from - s.at + end_look_ahead));
    }
    std::ptrdiff_t got = read_file_at(s.r, s.at, into, capacity);
    if (got == 0) ends_text(s);  // the end of the file ends the text
    if (got <= 0) return got;
    auto size = static_cast<std::size_t>(got);
    if (!s.walk.decided && s.at + size > s.walk.next && walk_bytes(s.walk, into, size, s.at) &&
        s.walk.result.what == record_boundary::found)
        size = static_cast<std::size_t>(s.walk.result.at - s.at);
    if (std::memchr(into, memo_text::ctrl_z, size) != nullptr) ends_text(s);
    s.at += size;
    return static_cast<std::ptrdiff_t>(size);
}

// A long line read again: only bytes the scan has had.
std::ptrdiff_t read_stretch_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto& s = *static_cast<stretch*>(context);
    if (offset > s.at - s.start) return -1;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, s.at - s.start - offset));
    std::ptrdiff_t got = read_file_at(s.r, s.start + offset, into, want);
    if (got == 0 && want > 0) ends_text(s);
    return got;
}

// The point past the first empty line that starts in [from, limit).
record_boundary first_boundary(run& r, std::uint64_t from, std::uint64_t limit) {
    if (from == 0) return {record_boundary::found, 0};
    return find_record_boundary({nullptr, &r, read_run_at, 0}, from, limit);
}

// The walk for the boundary that ends a stretch starting at `start`: the
// first empty line that starts at or after `next` and before the size the
// file had at open (no stretch starts after that).
boundary_walk end_walk(const run& r, std::uint64_t start, std::uint64_t next) {
    if (start < next) return start_boundary_walk(next, r.file.size);
    return start_boundary_walk_at_line_start(start, r.file.size);
}

// The turn moves on from the stretch at the turn, done and written, past
// every stretch after it that finished with nothing to write. `lock` is held.
void pass_turn(run& r) {
    for (;;) {
        const stretch_record& done = r.stretches[r.turn];
        if (done.scanned) r.written_to = done.end;
        if (done.ends_text) lower_to(r.text_ends_before, r.turn + 1);
        ++r.turn;
        if (r.turn >= r.claimed || r.turn >= r.text_ends_before || !r.stretches[r.turn].finished) break;
        const stretch_record& next = r.stretches[r.turn];
        if (next.scanned && next.start != r.written_to) {
            lower_to(r.text_ends_before, r.turn);
            break;
        }
    }
    r.turn_passed.notify_all();
}

// The stretch is done: what it covered is recorded, and it either passes
// the turn on at once (nothing to write) or writes what it holds in its turn.
void finish_stretch(run& r, stretch& s, bool scanned) {
    std::unique_lock<std::mutex> hold(r.lock);
    stretch_record& record = r.stretches[s.index];
    record = {false, scanned, s.holds_end_of_text, s.start, s.at};
    if (s.held.empty()) {
        record.finished = true;
        // One that scanned nothing covers nothing: it need not start where the text got to.
        if (r.turn == s.index && (!scanned || turn_of_locked(r, s) == turn_state::now)) pass_turn(r);
        return;
    }
    hold.unlock();
    if (!wait_for_turn(s) || !write_out(r, s.held.data(), s.held.size())) return;
    hold.lock();
    pass_turn(r);
}

void scan_stretch(run& r, worker_memory& memory, std::uint64_t index, std::uint64_t begin, std::uint64_t next) {
    record_boundary first = first_boundary(r, begin, next);
    if (first.what == record_boundary::read_error) return stop(r, scan_result::read_error);
    memory.held.clear();
    boundary_walk walk = end_walk(r, first.at, next);
    stretch s{r, index, first.at, first.at, walk, walk.next, false, memory.held};
    bool scanned = first.what == record_boundary::found;
    if (scanned) {
        platform::text_output& out = memory.out;
        out.drain = deliver;
        out.context = &s;
        out.failed = false;
        out.used = 0;
        text_source view{read_stretch, &s, read_stretch_at, 0};
        scan_result result = scan_records_in(memory.buffer, r.mode, r.pattern, view, out);
        if (result != scan_result::ok && result != scan_result::output_failed) return stop(r, result);
        if (!platform::flush(out)) return;  // stopped, or after the end of the text
    }
    finish_stretch(r, s, scanned);
}

// The next stretch to scan, in the order of the text; false when there is
// none left, or the run has stopped or its text has ended.
bool claim(run& r, std::uint64_t& index, std::uint64_t& begin, std::uint64_t& next) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.stopped || r.cursor >= r.file.size || r.claimed >= r.text_ends_before) return false;
    try {
        r.stretches.emplace_back();
    } catch (const std::bad_alloc&) {
        r.stopped = true;
        r.result = scan_result::out_of_memory;
        r.turn_passed.notify_all();
        return false;
    }
    index = r.claimed++;
    begin = r.cursor;
    next = r.cursor = std::min(r.file.size, r.cursor + r.next_size);
    return true;
}

// What a thread needs for its stretches, around a line buffer it has made
// first (the biggest part, handed back to the system when freed); nothing
// when there is no memory, and then the buffer is left where it was.
std::unique_ptr<worker_memory> make_worker_memory(const run& r, line_buffer& buffer) {
    std::unique_ptr<worker_memory> memory{new (std::nothrow) worker_memory()};
    if (memory == nullptr) return nullptr;
    try {
        memory->held.reserve(r.options.held_output);  // all it may hold: it never doubles past it
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    memory->buffer = std::move(buffer);
    return memory;
}

std::unique_ptr<worker_memory> make_worker_memory(const run& r) {
    line_buffer buffer;
    if (!make_line_buffer(buffer, std::max(r.options.block_size, smallest_block))) return nullptr;
    return make_worker_memory(r, buffer);
}

// What one thread does: stretch after stretch, as long as there are any.
void work(run& r, worker_memory& memory) {
    for (std::uint64_t index, begin, next; claim(r, index, begin, next);) scan_stretch(r, memory, index, begin, next);
}

// A helper that gets no memory leaves the work to the others: the thread
// that started the scan has its memory before any helper starts, and takes
// part, so every stretch is done.
void help(run& r) {
    if (std::unique_ptr<worker_memory> memory = make_worker_memory(r)) work(r, *memory);
}

unsigned thread_count(const scan_options& options) {
    if (options.threads != 0) return options.threads;
    return std::min(platform::usable_cores(), most_threads);
}

std::uint64_t stretch_size(std::uint64_t size, const scan_options& options) {
    if (options.stretch_size != 0) return options.stretch_size;
    return std::clamp(size / (thread_count(options) * stretches_per_thread), smallest_stretch, largest_stretch);
}

}  // namespace

bool scans_in_parallel(text_source source, const scan_options& options) {
    return source.read_at != nullptr && source.size >= options.parallel_from;
}

scan_result scan_records_in_parallel(scan_mode mode, std::string_view pattern, text_source source,
                                     platform::text_output& out, const scan_options& options) {
    if (!platform::flush(out)) return scan_result::output_failed;
    std::uint64_t size = stretch_size(source.size, options);
    std::uint64_t small = options.stretch_size != 0 ? std::max<std::uint64_t>(1, size / pressure_shrink)
                                                   : std::max(smallest_stretch, size / pressure_shrink);
    run r{mode, pattern, source, out, options, small, size};
    // Without the memory or the threads for stretches, the file is scanned
    // the one-thread way, in the buffer made first: it needs no more memory
    // than any small file does.
    line_buffer buffer;
    if (!make_line_buffer(buffer, std::max(options.block_size, smallest_block))) return scan_result::out_of_memory;
    std::unique_ptr<worker_memory> memory = make_worker_memory(r, buffer);
    if (memory == nullptr) return scan_records_in(buffer, mode, pattern, source, out);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < thread_count(options); ++i) {
        try {
            helpers.emplace_back(help, std::ref(r));
        } catch (const std::exception&) {  // no thread, or no memory for one
            break;  // fewer threads: this one works through the rest
        }
    }
    if (helpers.empty() && options.threads != 1) {
        buffer = std::move(memory->buffer);
        memory.reset();
        return scan_records_in(buffer, mode, pattern, source, out);
    }
    work(r, *memory);
    for (std::thread& helper : helpers) helper.join();
    if (r.result == scan_result::output_failed) out.failed = true;
    return r.result;
}

}  // namespace finder
