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
// bound, and once scanned hand it over and go on with another stretch: the
// thread that brings the turn to a stretch writes what it handed over, so
// no thread waits for a turn to write its own. A thread whose buffers are
// all handed over waits for the oldest to come back, and a stretch that
// fills what it may keep waits for its turn, so memory stays bounded even
// when every line is printed. A stretch that found nothing has nothing to
// hand over: the turn passes over it. Stretches start small, so that their
// output fits what they may keep and the threads keep formatting at once;
// they become large once a stretch shows its output sparse enough that a
// large one's would fit too, and are small for good once one has had to
// wait with its output full.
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
// A run starts with a thread for each usable core, up to 6, which the page
// cache bounds; the first thread to finish a stretch whose output shows
// itself dense starts a few more, since the CPU bounds that output.
//
// All the memory of a run, the later threads' too and their stacks, is made
// before its first helper thread starts, and no helper allocates, but for
// the start of the later threads; without that memory the file is scanned
// on one thread. A later thread that cannot be started is no failure: the
// others go on. The thread that began the run starts every helper, and then
// scans: a first helper that started the others while it scanned held them
// back (on 6 cores they began 1.3-10 ms into a rare-word run of 7-12 ms;
// /s zqxj, median of 25 runs, 9.4 ms against 7.9 then).
//
// Near the end of the file the stretches shrink with what is left, down to
// the small size, so that the threads run out of work together.
//
// The turn protocol and the claims of stretches are in stretch_turns.h, the
// view of one stretch in stretch_view.h; this file sizes the stretches,
// makes the memory and starts the threads.
#include "finder/scan/parallel_scan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "finder/scan/block_scan.h"
#include "finder/scan/memory_or_none.h"
#include "finder/scan/stretch_turns.h"
#include "finder/scan/stretch_view.h"
#include "platform/helper_threads.h"
#include "platform/usable_cores.h"

namespace finder {

namespace {

// At most a thread for each usable core, and no more than 6: on a 15-core
// machine, the 256 MiB memo warm, under taskset, best of 20 runs, in ms for
// 1, 2, 4, 6, 8, 12 and 15 threads: pread in 1 MiB pieces 32.9 20.1 14.6 12.1
// 12.9 12.7 12.7; the rare word 38.6 23.6 17.4 14.6 14.3 20.9 21.5. Past 6
// the page cache gives no more.
constexpr unsigned most_threads = 6;
// Dense output is bound by the CPU instead, but each thread past 6 brings
// fresh buffers to fault in and one more stretch whose preemption holds the
// turn: on 15 cores shared with other work, best of 20 taking turns, /s :
// and /s '' took 33.1 and 33.8 ms on 6 threads, 32.3 and 32.8 growing to 8,
// 34.7 and 31.6 to 10 (best of 30: 29.2 and 31.8 on 6, 34.2 and 36.7
// growing to 15); their medians rose with each thread added.
constexpr unsigned most_dense_threads = 8;
// Once the output presses, one thread writes and the rest only scan ahead
// to hold what they find: past 4 of them, a run that prints most lines is
// slower, not faster (frequent ':' through a pipe, best of 15: 194 ms with
// the extra threads stopped, 206 ms with them on, 171 ms with 4 in all).
constexpr unsigned threads_when_pressed = 4;
// Stretches: eight for each thread, so that a slow one does not hold the
// others up, and between these sizes, so that each pays for its start.
// Until the output is known to be sparse, and once it presses, they are an
// eighth of that, at least 512 KiB: a dense stretch's output then fills
// about one output buffer, so a thread that has handed two over still has
// one to go on with (every line printed, into /dev/null, 6 threads, best of
// 20: 10-15% faster than with four for each thread, at least 1 MiB).
constexpr std::uint64_t stretches_per_thread = 8;
constexpr std::uint64_t smallest_stretch = 512u << 10, largest_stretch = 16u << 20;
constexpr std::uint64_t pressure_shrink = 8;
// Output of more than a quarter of the bytes scanned is dense (/t (Sun),
// an eighth, is not: through a pipe it ran 15% slower with more threads).
constexpr std::uint64_t dense_output_share = 4;
// The run grows only once this many stretches for each of its first threads
// have been claimed, and while no more than half of them wait to be
// written: where a reader holds the output back, the turn falls behind and
// more threads would only hold more of it.
constexpr std::uint64_t stretches_before_growing = 4;

// All the memory one thread uses, made whole before any helper starts.
struct worker_memory {
    scan_memory scan;
    platform::text_output out;
    held_output held;
    std::unique_ptr<char[]> held_storage;
    std::unique_ptr<char[]> piece;  // for the search of a stretch's first boundary
};

struct crew;

// What a helper thread is handed: its crew and which worker it is.
struct helper_start {
    crew* owner;
    std::size_t worker;
};

// The threads of a run and their memory, made whole before the first
// helper starts: the run begins with `first` threads and grows to all of
// them once a stretch shows the output dense.
struct crew {
    parallel_run& run;
    std::vector<std::unique_ptr<worker_memory>> workers;
    platform::helper_threads helpers;  // worker i's is slot i - 1
    std::vector<helper_start> starts;  // worker i's is starts[i - 1]
    std::size_t first = 0;
    std::atomic<bool> grown{false};  // the first thread to see dense output starts the rest
};

void work(crew& crew, std::size_t worker);

void run_helper(void* context) {
    auto& start = *static_cast<helper_start*>(context);
    work(*start.owner, start.worker);
}

// Starts the helpers for workers [from, to), as many as the system gives
// threads for: fewer threads is not a failure, the others work through
// the rest. Returns how many started.
std::size_t start_helpers(crew& crew, std::size_t from, std::size_t to) {
    std::size_t started = 0;
    for (std::size_t i = from; i < to && crew.helpers.start(i - 1, run_helper, &crew.starts[i - 1]); ++i) ++started;
    return started;
}

// A stretch that wrote or held more than this share of what it scanned
// shows the output dense: the CPU, not the page cache, bounds the run.
bool shows_dense(std::uint64_t scanned, std::uint64_t output) {
    return static_cast<double>(output) * static_cast<double>(dense_output_share) >= static_cast<double>(scanned);
}

void start_rest_if_dense(crew& crew, std::uint64_t index, std::uint64_t scanned, std::uint64_t output) {
    if (crew.first >= crew.workers.size() || index < stretches_before_growing * crew.first) return;
    if (!shows_dense(scanned, output) || crew.run.turns.stopped()) return;
    if (crew.run.turns.unwritten() > stretches_before_growing * crew.first / 2) return;
    if (crew.grown.exchange(true, std::memory_order_relaxed)) return;
    std::size_t started = start_helpers(crew, crew.first, crew.workers.size());
    crew.run.turns.add_claimers(static_cast<unsigned>(started));
}

void scan_stretch(crew& crew, worker_memory& memory, const claimed_stretch& claimed) {
    parallel_run& run = crew.run;
    record_boundary first = claimed.start_known ? record_boundary{record_boundary::found, claimed.begin}
                                                : first_boundary(run, claimed.begin, claimed.next, memory.piece.get());
    drop_held(memory.held);
    boundary_walk walk = end_walk(run, first.at, claimed.next);
    stretch_scan stretch{run, claimed.index, first.at, first.at, walk, walk.next, memory.out, memory.held};
    if (first.what == record_boundary::read_error)
        return run.turns.finish_failed(stretch.index, scan_result::read_error);
    if (first.what == record_boundary::none)
        return write_handed_at_turn(run, run.turns.finish_without_boundary(stretch.index));
    run.turns.record_start(stretch.index, stretch.start);
    platform::text_output& out = memory.out;
    platform::retarget(out, deliver, &stretch);
    scan_result result = scan_records_in(memory.scan, run.mode, run.pattern, stretch_source(stretch), out);
    if (result == scan_result::ok && !platform::flush(out)) result = scan_result::output_failed;
    if (stretch.never_written) return;                 // no part of the text, or the run has stopped
    if (result == scan_result::output_failed) return;  // the output failed: the run has stopped
    if (result != scan_result::ok) return run.turns.finish_failed(stretch.index, result);
    run.turns.grow_claims_if_sparse(stretch.at - stretch.start, stretch.output);
    start_rest_if_dense(crew, stretch.index, stretch.at - stretch.start, stretch.output);
    finish_scanned(stretch);
}

// What thread `worker` does (0 is the one that started the scan, which
// never stops early): stretch after stretch, as long as there are any.
void work(crew& crew, std::size_t worker) {
    for (claimed_stretch claimed{}; crew.run.turns.claim(worker, claimed);)
        scan_stretch(crew, *crew.workers[worker], claimed);
}

// One thread's memory, whole; false when there is not enough of it.
bool make_worker_memory(worker_memory& memory, const parallel_run& run) {
    if (!make_scan_memory(memory.scan, run.pattern.bytes.size(), run.file, run.options)) return false;
    memory.piece.reset(new (std::nothrow) char[boundary_piece_size]);
    if (memory.piece == nullptr) return false;
    return make_held_output(memory.held, memory.held_storage, run.options.held_output);
}

// The memory of up to `count` threads, each whole; as many as there is memory for.
std::vector<std::unique_ptr<worker_memory>> make_workers(const parallel_run& run, unsigned count) {
    std::vector<std::unique_ptr<worker_memory>> workers;
    if (!made_or_none([&] { workers.reserve(count); })) return workers;
    for (unsigned i = 0; i < count; ++i) {
        // Default-initialised: the output buffer is not cleared first.
        std::unique_ptr<worker_memory> memory{new (std::nothrow) worker_memory};
        if (memory == nullptr || !make_worker_memory(*memory, run)) break;
        workers.push_back(std::move(memory));  // within the capacity reserved
    }
    return workers;
}

// Room for a helper thread for each worker but the first, its stack among it.
bool make_helpers(crew& crew) {
    std::size_t count = crew.workers.size() - 1;
    if (!crew.helpers.make(count) || !made_or_none([&] { crew.starts.reserve(count); })) return false;
    for (std::size_t i = 1; i <= count; ++i) crew.starts.push_back({&crew, i});  // within the capacity reserved
    return true;
}

// The threads a run starts with, and those it may grow to.
std::pair<unsigned, unsigned> thread_counts(const scan_options& options) {
    unsigned cores = options.threads == 0 || options.dense_threads == 0 ? platform::usable_cores() : 0;
    unsigned first = options.threads != 0 ? options.threads : std::min(cores, most_threads);
    unsigned dense = options.dense_threads != 0 ? options.dense_threads
                     : options.threads != 0     ? first
                                                : std::min(cores, most_dense_threads);
    return {first, std::max(first, dense)};
}

std::uint64_t stretch_size(std::uint64_t size, const scan_options& options, unsigned threads) {
    if (options.stretch_size != 0) return options.stretch_size;
    return std::clamp(size / (threads * stretches_per_thread), smallest_stretch, largest_stretch);
}

}  // namespace

bool scans_in_parallel(text_source source, const scan_options& options) {
    return source.read_at != nullptr && source.size >= options.parallel_from;
}

scan_result scan_records_in_parallel(scan_mode mode, const search_pattern& pattern, text_source source,
                                     platform::text_output& out, const scan_options& options) {
    if (!platform::flush(out)) return scan_result::output_failed;
    // The cores are asked once: the count sizes the stretches and the threads alike.
    auto [threads, dense_threads] = thread_counts(options);
    std::uint64_t size = stretch_size(source.size, options, threads);
    std::uint64_t small = options.stretch_size != 0 ? std::max<std::uint64_t>(1, size / pressure_shrink)
                                                    : std::max(smallest_stretch, size / pressure_shrink);
    size -= size % small;  // stretches meet only at multiples of the small size
    parallel_run run{mode, pattern, source, out, options, small};
    crew crew{run, {}, {}, {}, threads};
    if (run.turns.make_ring()) crew.workers = make_workers(run, dense_threads);
    // Without memory for every thread's part, or without the threads, the
    // file is scanned the one-thread way: in memory of its own where there
    // is none for the threads, otherwise in the first thread's.
    if (crew.workers.empty()) return scan_records_alone(mode, pattern, source, out, options);
    bool alone_is_asked = options.threads == 1;
    std::size_t made = crew.workers.size();
    if ((made < threads && !alone_is_asked) || !make_helpers(crew))
        return scan_records_in(crew.workers.front()->scan, mode, pattern, source, out);
    crew.first = std::min<std::size_t>(threads, made);
    run.turns.plan_claims(
        {source.size, size, small, options.held_output, static_cast<unsigned>(crew.first), threads_when_pressed});
    std::size_t started = start_helpers(crew, 1, crew.first);
    if (started == 0 && !alone_is_asked) return scan_records_in(crew.workers.front()->scan, mode, pattern, source, out);
    if (started + 1 < crew.first) crew.grown = true;  // the system gives no more threads
    work(crew, 0);
    crew.helpers.join_all();
    scan_result result = run.turns.result();
    if (result == scan_result::output_failed) platform::fail(out);
    return result;
}

}  // namespace finder
