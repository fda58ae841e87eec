// The turn protocol of the parallel scan: stretches are scanned at once, out
// of order, and their output goes out in the order of the text. The turn
// passes from stretch to stretch; the records say where each claimed
// stretch stands, and the one rule of `admit_to_text` decides whether the
// stretch at the turn continues the text written so far.
//
// Ownership: only the thread whose stretch holds the turn writes to the
// output, and only it moves `turn` and `written_to` (under `lock`, so that
// the others see them). Writes need no lock, and a stretch keeps the turn
// until its thread passes it on.
//
// Plain state under one lock: no files and no threads of its own, so a test
// can drive it alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "finder/scan/scan_types.h"

namespace finder {

// How many stretches may be claimed from the one at the turn on: their
// records are a ring made before the threads start.
inline constexpr std::uint64_t stretches_ahead = 64;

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

struct stretch_turns {
    std::unique_ptr<stretch_record[]> records;  // stretch i's is at i % stretches_ahead
    std::mutex lock{};
    std::condition_variable turn_passed{};  // the turn moved, the text ended, or the run stopped
    // Guarded by `lock`:
    std::uint64_t claimed = 0;     // stretches handed out so far
    std::uint64_t turn = 0;        // the stretch whose output goes out now
    std::uint64_t written_to = 0;  // where the text written so far ends
    bool again = false;            // the stretch at the turn is to be scanned again, from `written_to`
    scan_result result = scan_result::ok;
    // Written under `lock`; atomic, since every read looks at them without it:
    std::atomic<bool> stopped{false};                         // a failure: every thread stops, and its reads
    std::atomic<std::uint64_t> text_ends_before{UINT64_MAX};  // the first stretch that is no part of the text
};

enum class turn_state { now, later, never };

// The ring of records; false when there is no memory for it.
bool make_turns(stretch_turns& turns);

stretch_record& record_of(stretch_turns& turns, std::uint64_t index);

// Lowers an atomic bound to `to`, if that is lower.
void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to);

// The functions below whose names end in _locked need `lock` held; the
// others take it.

// Claims the next stretch, whose share of the file ends at `limit`; returns its index.
std::uint64_t claim_next_locked(stretch_turns& turns, std::uint64_t limit);

// Takes the stretch at the turn that is to be scanned again, if there is
// one and the run goes on: its index, where its scan starts, and its limit.
bool claim_again_locked(stretch_turns& turns, std::uint64_t& index, std::uint64_t& start, std::uint64_t& limit);

// A failure: every thread stops, the first failure is the run's.
void stop_locked(stretch_turns& turns, scan_result why);
void stop(stretch_turns& turns, scan_result why);

// Nothing from stretch `index` on is part of the text.
void end_text_before(stretch_turns& turns, std::uint64_t index);

// Where stretch `index` stands: its turn has come, is yet to come, or never
// will (a failure, or the text ended before it).
turn_state turn_of_locked(const stretch_turns& turns, std::uint64_t index);

// Takes the turn for stretch `index`, scanned from `start`, once it has
// come and where the stretch continues the text: `now` means it holds the
// turn. A stretch that does not continue it is to be scanned again, and
// this scan of it never gets the turn.
turn_state take_turn_locked(stretch_turns& turns, std::uint64_t index, std::uint64_t start);

// The first boundary of stretch `index` is known: the turn can judge it before it is done.
void record_start(stretch_turns& turns, std::uint64_t index, std::uint64_t start);

// A Ctrl-Z was read in stretch `index`, scanned from `start`: the text ends
// after it, at once where it continues the text written so far, otherwise
// once it is admitted.
void end_text_at_ctrl_z(stretch_turns& turns, std::uint64_t index, std::uint64_t start);

// Stretch `index` has come to rest in `state`; if it is at the turn, the
// turn moves on from it.
void set_state_locked(stretch_turns& turns, std::uint64_t index, stretch_state state);

// The stretch's scan failed. That fails the run once the turn reaches it,
// unless the text ends before it or it is scanned again.
void finish_failed(stretch_turns& turns, std::uint64_t index, scan_result failure);

// The stretch has no boundary: the turn passes over it.
void finish_without_boundary(stretch_turns& turns, std::uint64_t index);

}  // namespace finder
