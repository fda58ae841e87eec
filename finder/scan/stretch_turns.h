// The turn protocol of the parallel scan: stretches are claimed, scanned at
// once, out of order, and their output goes out in the order of the text.
// The turn passes from stretch to stretch; the records say where each
// claimed stretch stands, and the one rule of `admit_to_text` decides
// whether the stretch at the turn continues the text written so far.
//
// Ownership: the claims, the records, the turn and the text written so far
// change only here, under `lock_`. A stretch comes to rest (done, no
// boundary, failed) or hands its output over only on its own thread, and
// the turn moves on only when the stretch at it comes to rest: so only the
// thread of the stretch at the turn moves `turn_` and `written_to_`, whether
// or not that stretch took the turn to write. Taking the turn (take_turn,
// wait_for_turn, wait_for_room) gives the right to write to the output, with
// no lock, until the stretch comes to rest. A stretch that hands its output
// over does not wait for its turn: the thread that moves the turn onto it
// writes that output (the turn stays there meanwhile) and hands it back.
//
// No files and no threads of its own, so a test can drive it alone. Builds
// with assertions check the protocol's invariants after every change.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "finder/scan/checked_mutex.h"
#include "finder/scan/scan_types.h"

namespace finder {

// How many stretches may be claimed from the one at the turn on: their
// records are a ring made before the threads start.
inline constexpr std::uint64_t stretches_ahead = 64;

// Filled output buffers and the bytes in each, in the order of the text.
using output_pieces = std::vector<std::pair<char*, std::size_t>>;

// What a scanned stretch found before its turn, handed over to be written
// in its turn by whichever thread brings the turn there: its filled output
// buffers, in order. Its thread leaves it alone until it is handed back.
struct handed_output {
    output_pieces pieces;
    bool back = true;  // written or dropped: its thread may use the buffers again (under the turns' lock)
};

// A handed-over output that is now at the turn, for the caller to write,
// and then to report written; none when `output` is null.
struct output_to_write {
    std::uint64_t index = 0;
    const handed_output* output = nullptr;
};

// Where a claimed stretch stands. The turn waits at the first two and
// passes over the others.
enum class stretch_state {
    scanning,     // its thread scans it
    holding,      // scanned, its output handed over: written by the thread that brings the turn to it
    done,         // scanned [start, end), and nothing is left to write
    no_boundary,  // no record starts in it: it covers nothing, the scan before it runs on through it
    failed,       // a read failed or memory ran out in it: the run fails if it is part of the text
};

struct stretch_record {
    stretch_state state = stretch_state::scanning;
    bool start_known = false;  // its first boundary was found, at `start`
    bool ends_text = false;    // a Ctrl-Z was read in it: the text ends after it, once it is admitted
    bool admitted = false;     // at the turn, it was found to continue the text, from `admitted_start`
    std::uint64_t start = 0, end = 0;
    std::uint64_t limit = 0;  // where its share of the file ends: its first boundary starts before it
    std::uint64_t admitted_start = 0;
    scan_result failure = scan_result::ok;
    handed_output* handed = nullptr;  // while holding
};

enum class turn_state { now, later, never };

// A stretch handed to a thread: [begin, next) of the file, its first
// boundary still to be found, or known to be at `begin` when it is scanned
// again.
struct claimed_stretch {
    std::uint64_t index, begin, next;
    bool start_known;
};

// How a run's file is handed out, fixed before its threads start.
struct claim_plan {
    std::uint64_t file_size = 0;
    std::uint64_t large = 0;        // a stretch's size once the output is known to be sparse
    std::uint64_t small = 0;        // its size until then, and for good once it presses; every stretch is a multiple
    std::uint64_t held_output = 0;  // what a stretch may keep of its output until its turn
    unsigned threads = 1;           // how many claim: the claims near the end share out what is left
    unsigned threads_when_pressed = 1;  // how many go on claiming once the output presses
};

// The protocol's state, seen at one moment.
struct turns_snapshot {
    std::uint64_t claimed, turn, written_to, text_ends_before;
    bool rescan_pending, stopped;
    scan_result result;
};

class stretch_turns {
public:
    // The ring of records; false when there is no memory for it.
    [[nodiscard]] bool make_ring() MEMO_EXCLUDES(lock_);
    // Before the threads start.
    void plan_claims(const claim_plan& plan) MEMO_EXCLUDES(lock_);

    // The next stretch for thread `worker` (0 is the one that began the
    // run): the one at the turn where it is to be scanned again, which any
    // thread takes, or the next in the order of the text. False when there
    // is none left, the run has stopped or its text has ended, or the
    // output presses and this thread is one too many. It waits while the
    // ring of records is full.
    [[nodiscard]] bool claim(std::size_t worker, claimed_stretch& claimed) MEMO_EXCLUDES(lock_);

    // How many stretches claimed are not yet written, the one at the turn
    // among them: the output is written more slowly than the threads format
    // it where that keeps growing.
    std::uint64_t unwritten() const MEMO_EXCLUDES(lock_);
    // `count` more threads claim: the claims near the end share out what is left among them too.
    void add_claimers(unsigned count) MEMO_EXCLUDES(lock_);

    // A stretch had to wait with its output full: later ones are small, and
    // the threads past the first few claim no more.
    void shrink_claims() MEMO_EXCLUDES(lock_);
    // A stretch scanned `scanned` bytes and wrote or held `output`: where a
    // large stretch as dense would fit what a stretch may hold, and none has
    // had to wait, later ones are large.
    void grow_claims_if_sparse(std::uint64_t scanned, std::uint64_t output) MEMO_EXCLUDES(lock_);

    // The first boundary of stretch `index` is known: the turn can judge it before it is done.
    void record_start(std::uint64_t index, std::uint64_t start) MEMO_EXCLUDES(lock_);

    // Takes the turn for stretch `index`, scanned from `start`, once it has
    // come and where the stretch continues the text: `now` means it holds
    // the turn. A stretch that does not continue it is to be scanned again,
    // and this scan of it never gets the turn.
    [[nodiscard]] turn_state take_turn(std::uint64_t index, std::uint64_t start) MEMO_EXCLUDES(lock_);
    // The same once its turn is no longer to come: `now` or `never`.
    [[nodiscard]] turn_state wait_for_turn(std::uint64_t index, std::uint64_t start) MEMO_EXCLUDES(lock_);

    // Nothing from stretch `index` on is part of the text.
    void end_text_before(std::uint64_t index) MEMO_EXCLUDES(lock_);
    // A Ctrl-Z was read in stretch `index`, scanned from `start`: the text
    // ends after it, at once where it continues the text written so far,
    // otherwise once it is admitted.
    void end_text_at_ctrl_z(std::uint64_t index, std::uint64_t start) MEMO_EXCLUDES(lock_);

    // Stretch `index` is scanned to `end` and hands over what it holds, to
    // be written in its turn; its thread goes on at once. Where the turn
    // moves on to a handed-over output, the caller is to write it.
    [[nodiscard]] output_to_write hand_over(std::uint64_t index, std::uint64_t end, handed_output& output)
        MEMO_EXCLUDES(lock_);
    // The caller has written `written` (or failed to, and stopped the run):
    // its stretch is done, its buffers go back, and the turn moves on.
    [[nodiscard]] output_to_write handed_written(const output_to_write& written) MEMO_EXCLUDES(lock_);
    // Stretch `index` is scanned to `end` with nothing left to write: the
    // turn passes over it. These three bring a stretch to rest; if it is at
    // the turn, the turn moves on from it.
    [[nodiscard]] output_to_write finish_done(std::uint64_t index, std::uint64_t end) MEMO_EXCLUDES(lock_);
    // Its scan failed. That fails the run once the turn reaches it, unless
    // the text ends before it or it is scanned again.
    void finish_failed(std::uint64_t index, scan_result failure) MEMO_EXCLUDES(lock_);
    // It has no boundary: the turn passes over it.
    [[nodiscard]] output_to_write finish_without_boundary(std::uint64_t index) MEMO_EXCLUDES(lock_);

    // Stretch `index`, scanned from `start`, needs a free buffer that
    // `oldest` (its thread's earliest output handed over) holds: waits until
    // that comes back (`later`) or the stretch's turn comes (taken: `now`)
    // or never will.
    [[nodiscard]] turn_state wait_for_room(std::uint64_t index, std::uint64_t start, const handed_output& oldest)
        MEMO_EXCLUDES(lock_);

    // A failure: every thread stops, the first failure is the run's.
    void stop(scan_result why) MEMO_EXCLUDES(lock_);

    // Read without the lock, as often as every read of the file: a stop,
    // and whether stretch `index` lies past the end of the text.
    bool stopped() const { return stopped_.load(std::memory_order_relaxed); }
    bool past_text(std::uint64_t index) const { return index >= text_ends_before_.load(std::memory_order_relaxed); }
    // Whether stretch `index` is at the turn, read without the lock: only
    // for the thread that holds the turn, which no other thread moves.
    bool at_turn_unlocked(std::uint64_t index) const MEMO_NO_THREAD_SAFETY_ANALYSIS { return turn_ == index; }

    scan_result result() const MEMO_EXCLUDES(lock_);
    turns_snapshot snapshot() const MEMO_EXCLUDES(lock_);
    stretch_record record(std::uint64_t index) const MEMO_EXCLUDES(lock_);

private:
    stretch_record& record_of_locked(std::uint64_t index) MEMO_REQUIRES(lock_);
    bool nothing_left_locked(std::size_t worker) const MEMO_REQUIRES(lock_);
    std::uint64_t claim_size_locked() const MEMO_REQUIRES(lock_);
    bool claim_again_locked(claimed_stretch& claimed) MEMO_REQUIRES(lock_);
    void claim_next_locked(claimed_stretch& claimed) MEMO_REQUIRES(lock_);
    turn_state turn_of_locked(std::uint64_t index) const MEMO_REQUIRES(lock_);
    turn_state take_turn_locked(std::uint64_t index, std::uint64_t start) MEMO_REQUIRES(lock_);
    void end_text_before_locked(std::uint64_t index) MEMO_REQUIRES(lock_);
    output_to_write come_to_rest_locked(std::uint64_t index, stretch_state state) MEMO_REQUIRES(lock_);
    void scan_again_locked() MEMO_REQUIRES(lock_);
    bool admit_to_text_locked(std::uint64_t start) MEMO_REQUIRES(lock_);
    output_to_write settle_turn_locked() MEMO_REQUIRES(lock_);
    void stop_locked(scan_result why) MEMO_REQUIRES(lock_);
    void check_turns_locked() MEMO_REQUIRES(lock_);

    mutable checked_mutex lock_;
    // The turn moved, the text ended, the run stopped, or there is no more to claim.
    std::condition_variable turn_passed_;
    std::unique_ptr<stretch_record[]> records_ MEMO_GUARDED_BY(lock_);  // stretch i's is at i % stretches_ahead
    claim_plan plan_ MEMO_GUARDED_BY(lock_);
    std::uint64_t next_size_ MEMO_GUARDED_BY(lock_) = 0;   // how big the next stretch is
    bool claims_shrunk_ MEMO_GUARDED_BY(lock_) = false;    // a stretch has waited with what it may keep full
    std::uint64_t cursor_ MEMO_GUARDED_BY(lock_) = 0;      // where the next stretch begins
    std::uint64_t claimed_ MEMO_GUARDED_BY(lock_) = 0;     // stretches handed out so far
    std::uint64_t turn_ MEMO_GUARDED_BY(lock_) = 0;        // the stretch whose output goes out now
    std::uint64_t written_to_ MEMO_GUARDED_BY(lock_) = 0;  // where the text written so far ends
    // The stretch at the turn is to be scanned again, from `written_to_`.
    bool rescan_pending_ MEMO_GUARDED_BY(lock_) = false;
    scan_result result_ MEMO_GUARDED_BY(lock_) = scan_result::ok;
    // Written under `lock_`; atomic, since the reads above look at them without it:
    std::atomic<bool> stopped_{false};                         // a failure: every thread stops, and its reads
    std::atomic<std::uint64_t> text_ends_before_{UINT64_MAX};  // the first stretch that is no part of the text
    // What the last check saw, to check each change against.
    struct checked_view {
        std::uint64_t claimed = 0, turn = 0, written_to = 0;
        stretch_state states[stretches_ahead] = {};
    };
    checked_view checked_ MEMO_GUARDED_BY(lock_);
};

// Lowers an atomic bound to `to`, if that is lower.
void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to);

}  // namespace finder
