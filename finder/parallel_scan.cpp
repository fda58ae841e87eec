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
// even when every line is printed. The first Ctrl-Z of the file ends the
// text: nothing from the stretches after it is written. A failed write or
// read stops every thread.
#include "finder/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "finder/line_buffer.h"
#include "finder/record_boundary.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// Measured on a 15-core machine: past 4 threads the page cache gives little more.
constexpr unsigned most_threads = 4;
// Stretches: four for each thread, so that a slow one does not hold the
// others up, and between these sizes, so that each pays for its start.
constexpr std::uint64_t stretches_per_thread = 4;
constexpr std::uint64_t smallest_stretch = 1u << 20, largest_stretch = 16u << 20;

struct run {
    scan_mode mode;
    std::string_view pattern;
    text_source file;
    platform::text_output& out;
    scan_options options;
    std::uint64_t stretches;
    std::atomic<std::uint64_t> next_stretch{0};
    std::mutex lock;
    std::condition_variable turn_passed;
    std::uint64_t turn = 0;                // the stretch whose output goes out now
    std::uint64_t text_ends_in = UINT64_MAX;  // the stretch that holds the first Ctrl-Z
    bool stopped = false;                  // a failure: every thread stops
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

bool never_its_turn(stretch& s) {
    std::lock_guard<std::mutex> hold(s.r.lock);
    return s.r.stopped || s.r.text_ends_in < s.index;
}

bool my_turn(stretch& s) {
    std::lock_guard<std::mutex> hold(s.r.lock);
    return !s.r.stopped && s.r.turn == s.index && s.r.text_ends_in >= s.index;
}

// The drain of the stretch's own text output.
bool deliver(void* context, const char* bytes, std::size_t size) {
    auto& s = *static_cast<stretch*>(context);
    if (!my_turn(s)) {
        if (never_its_turn(s)) return false;
        if (s.held.size() + size <= s.r.options.held_output) {
            s.held.append(bytes, size);  // within the capacity reserved
            return true;
        }
        if (!wait_for_turn(s)) return false;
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

// Where the scan of stretch `index` starts: past its first empty line, when
// one starts inside it. Searched with no end, it is where the scan of the
// stretch before ends: the start of the next stretch that has one.
record_boundary boundary_of(run& r, std::uint64_t index, std::uint64_t limit) {
    if (index == 0) return {record_boundary::found, 0};
    if (index >= r.stretches) return {record_boundary::none, r.file.size};
    return find_record_boundary(r.file, index * r.options.stretch_size, limit);
}

void scan_stretch(run& r, worker_memory& memory, std::uint64_t index) {
    std::uint64_t next = std::min(r.file.size, (index + 1) * r.options.stretch_size);
    record_boundary first = boundary_of(r, index, next);
    if (first.what == record_boundary::read_error) return stop(r, scan_result::read_error);
    memory.held.clear();
    stretch s{r, index, first.at, first.at, first.at, false, memory.held};
    if (first.what == record_boundary::found) {
        record_boundary last = boundary_of(r, index + 1, r.file.size);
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
    if (!wait_for_turn(s) || !write_out(r, s.held.data(), s.held.size())) return;
    std::lock_guard<std::mutex> hold(r.lock);
    if (s.holds_end_of_text) r.text_ends_in = std::min(r.text_ends_in, index);
    ++r.turn;
    r.turn_passed.notify_all();
}

// What one thread does: stretch after stretch, as long as there are any.
// A helper that gets no memory leaves the work to the others; the thread
// that started the scan always takes part, so every stretch is done.
void work(run& r, bool helper) {
    std::unique_ptr<worker_memory> memory{new (std::nothrow) worker_memory()};
    bool ready = memory != nullptr && make_line_buffer(memory->buffer, std::max(r.options.block_size, smallest_block));
    try {
        if (ready) memory->held.reserve(r.options.held_output);  // all it may hold: it never doubles past it
    } catch (const std::bad_alloc&) {
        ready = false;
    }
    if (!ready) {
        if (!helper) stop(r, scan_result::out_of_memory);
        return;
    }
    for (;;) {
        std::uint64_t index = r.next_stretch++;
        if (index >= r.stretches) return;
        {
            std::lock_guard<std::mutex> hold(r.lock);
            if (r.stopped || r.text_ends_in < index) return;
        }
        scan_stretch(r, *memory, index);
    }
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
    scan_options chosen = options;
    chosen.stretch_size = stretch_size(source.size, options);
    std::uint64_t stretches = (source.size + chosen.stretch_size - 1) / chosen.stretch_size;
    run r{mode, pattern, source, out, chosen, stretches, {0}, {}, {}, 0, UINT64_MAX, false, scan_result::end_of_text};
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < thread_count(options); ++i) {
        try {
            helpers.emplace_back(work, std::ref(r), true);
        } catch (const std::system_error&) {
            break;  // fewer threads: this one works through the rest
        }
    }
    work(r, false);
    for (std::thread& helper : helpers) helper.join();
    if (r.result == scan_result::output_failed) out.failed = true;
    return r.result;
}

}  // namespace finder
