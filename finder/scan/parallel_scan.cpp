// A big file is cut into stretches of a few MiB that threads scan at once,
// each with the same scan as a whole text gets. A stretch's scan starts at
// its first record boundary (just past an empty line, where the state of
// the scan is known: a record starts) and runs on past the stretch's end to
// the next boundary; what lies before its first boundary belongs to the
// stretch before. A stretch with no boundary in it adds nothing of its own:
// the scan before it runs on through it, so a record that never ends costs
// one pass, not one per stretch.
//
// Output goes out in the order of the text: the stretch whose turn it is
// writes straight to the output; the others keep what they find, up to a
// bound, and wait for their turn when it is full, so memory stays bounded
// even when every line is printed. A stretch that found nothing does not
// wait: the turn passes over it. Stretches start large; once one has had to
// wait with its output full, the ones claimed after it are small, so that
// their output fits what they may keep and the threads keep working. The
// first Ctrl-Z of the file ends the text: nothing from the stretches after
// it is written. A failed write or read stops every thread.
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

namespace finder {

namespace {

// Measured on a 15-core machine: past 4 threads the page cache gives little more.
constexpr unsigned most_threads = 4;
// Stretches: four for each thread, so that a slow one does not hold the
// others up, and between these sizes, so that each pays for its start.
// Under output pressure they are an eighth of that, at least a MiB.
constexpr std::uint64_t stretches_per_thread = 4;
constexpr std::uint64_t smallest_stretch = 1u << 20, largest_stretch = 16u << 20;
constexpr std::uint64_t pressure_shrink = 8;

struct run {
    scan_mode mode;
    std::string_view pattern;
    text_source file;
    platform::text_output& out;
    scan_options options;
    std::uint64_t small_stretch;  // the size once output presses
    std::mutex lock;
    std::condition_variable turn_passed;
    // Guarded by `lock`:
    std::uint64_t claimed = 0;               // stretches handed out so far
    std::uint64_t cursor = 0;                // where the next one begins
    std::uint64_t next_size;                 // how big the next one is
    std::vector<bool> finished_silent;       // done, with nothing to write
    std::uint64_t turn = 0;                  // the stretch whose output goes out now
    std::uint64_t text_ends_in = UINT64_MAX;  // the stretch that holds the first Ctrl-Z
    bool stopped = false;                    // a failure: every thread stops
    scan_result result = scan_result::end_of_text;
};

// One stretch's scan: the file seen from `start` to `end`, the output in order.
struct stretch {
    run& r;
    std::uint64_t index;
    std::uint64_t start, end, at;
    bool holds_end_of_text;
    std::string& held;  // found before this stretch's turn
};

// What a thread keeps from stretch to stretch, so that it allocates once.
struct worker_memory {
    line_buffer buffer;
    platform::text_output out;
    std::string held;
};

void stop(run& r, scan_result why) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (!r.stopped) r.result = why;
    r.stopped = true;
    r.turn_passed.notify_all();
}

bool write_out(run& r, const char* bytes, std::size_t size) {
    if (size == 0 || r.out.drain(r.out.context, bytes, size)) return true;
    stop(r, scan_result::output_failed);
    return false;
}

// Waits for this stretch's turn; false when it will never come, for a
// failure or because the text ended in an earlier stretch.
bool wait_for_turn(stretch& s) {
    run& r = s.r;
    std::unique_lock<std::mutex> hold(r.lock);
    r.turn_passed.wait(hold, [&] { return r.stopped || r.turn == s.index || r.text_ends_in < s.index; });
    return !r.stopped && r.text_ends_in >= s.index;
}

// A stretch had to wait with its output full: later ones are made small.
void press(run& r) {
    std::lock_guard<std::mutex> hold(r.lock);
    r.next_size = std::min(r.next_size, r.small_stretch);
}

enum class turn_state { now, later, never };

// Where this stretch stands: its turn has come, is yet to come, or never
// will (a failure, or the text ended in an earlier stretch).
turn_state turn_of(stretch& s) {
    std::lock_guard<std::mutex> hold(s.r.lock);
    if (s.r.stopped || s.r.text_ends_in < s.index) return turn_state::never;
    return s.r.turn == s.index ? turn_state::now : turn_state::later;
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

std::ptrdiff_t read_stretch(void* context, char* into, std::size_t capacity) {
    auto& s = *static_cast<stretch*>(context);
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, s.end - s.at));
    std::ptrdiff_t got = want == 0 ? 0 : s.r.file.read_at(s.r.file.context, s.at, into, want);
    if (got > 0) {
        if (std::memchr(into, memo_text::end_of_text, static_cast<std::size_t>(got)) != nullptr)
            s.holds_end_of_text = true;
        s.at += static_cast<std::uint64_t>(got);
    }
    return got;
}

std::ptrdiff_t read_stretch_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto& s = *static_cast<stretch*>(context);
    if (offset > s.end - s.start) return -1;
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, s.end - s.start - offset));
    return s.r.file.read_at(s.r.file.context, s.start + offset, into, want);
}

// The point past the first empty line that starts in [from, limit); with
// no limit, where the scan of the stretch before `from` ends.
record_boundary boundary_from(run& r, std::uint64_t from, std::uint64_t limit) {
    if (from == 0) return {record_boundary::found, 0};
    if (from >= r.file.size) return {record_boundary::none, r.file.size};
    return find_record_boundary(r.file, from, limit);
}

// The turn moves on past `index`, and past every stretch after it that
// finished with nothing to write. `lock` is held.
void pass_turn(run& r, std::uint64_t index, bool holds_end_of_text) {
    if (holds_end_of_text) r.text_ends_in = std::min(r.text_ends_in, index);
    for (r.turn = index + 1; r.turn < r.claimed && r.finished_silent[r.turn];) ++r.turn;
    r.turn_passed.notify_all();
}

void scan_stretch(run& r, worker_memory& memory, std::uint64_t index, std::uint64_t begin, std::uint64_t next) {
    record_boundary first = boundary_from(r, begin, next);
    if (first.what == record_boundary::read_error) return stop(r, scan_result::read_error);
    memory.held.clear();
    stretch s{r, index, first.at, first.at, first.at, false, memory.held};
    if (first.what == record_boundary::found) {
        record_boundary last = boundary_from(r, next, r.file.size);
        if (last.what == record_boundary::read_error) return stop(r, scan_result::read_error);
        // A Ctrl-Z ends this stretch's text; nothing found: it runs to the end.
        s.end = last.what == record_boundary::end_of_text ? last.at + 1
                : last.what == record_boundary::found     ? last.at
                                                          : r.file.size;
        platform::text_output& out = memory.out;
        out.drain = deliver;
        out.context = &s;
        out.failed = false;
        out.used = 0;
        text_source view{read_stretch, &s, read_stretch_at, s.end - s.start};
        scan_result result = scan_records_in(memory.buffer, r.mode, r.pattern, view, out);
        if (result != scan_result::end_of_text && result != scan_result::output_failed) return stop(r, result);
        if (!platform::flush(out)) return;  // stopped, or after the end of the text
    }
    // With nothing to write, the stretch need not wait for its turn: the
    // turn passes over it, and this thread takes the next stretch at once.
    if (s.held.empty() && !s.holds_end_of_text) {
        std::lock_guard<std::mutex> hold(r.lock);
        if (r.turn == index) return pass_turn(r, index, false);
        r.finished_silent[index] = true;
        return;
    }
    if (!wait_for_turn(s) || !write_out(r, s.held.data(), s.held.size())) return;
    std::lock_guard<std::mutex> hold(r.lock);
    pass_turn(r, index, s.holds_end_of_text);
}

// The next stretch to scan, in the order of the text; false when there is
// none left, or the run has stopped or its text has ended.
bool claim(run& r, std::uint64_t& index, std::uint64_t& begin, std::uint64_t& next) {
    std::lock_guard<std::mutex> hold(r.lock);
    if (r.stopped || r.cursor >= r.file.size || r.text_ends_in < r.claimed) return false;
    try {
        r.finished_silent.push_back(false);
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

// What a thread needs for its stretches; nothing when there is no memory.
std::unique_ptr<worker_memory> make_worker_memory(const run& r) {
    std::unique_ptr<worker_memory> memory{new (std::nothrow) worker_memory()};
    if (memory == nullptr || !make_line_buffer(memory->buffer, std::max(r.options.block_size, smallest_block)))
        return nullptr;
    try {
        memory->held.reserve(r.options.held_output);  // all it may hold: it never doubles past it
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return memory;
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
    return std::clamp(std::thread::hardware_concurrency(), 1u, most_threads);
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
    run r{mode, pattern, source, out, options, small, {}, {}, 0, 0, size, {}, 0, UINT64_MAX, false,
          scan_result::end_of_text};
    std::unique_ptr<worker_memory> memory = make_worker_memory(r);
    if (memory == nullptr) return scan_result::out_of_memory;
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < thread_count(options); ++i) {
        try {
            helpers.emplace_back(help, std::ref(r));
        } catch (const std::exception&) {  // no thread, or no memory for one
            break;  // fewer threads: this one works through the rest
        }
    }
    work(r, *memory);
    for (std::thread& helper : helpers) helper.join();
    if (r.result == scan_result::output_failed) out.failed = true;
    return r.result;
}

}  // namespace finder
