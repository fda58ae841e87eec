#include "finder/scan/stretch_turns.h"

#include <new>

namespace finder {

namespace {

// The stretch at the turn disagrees with the text written so far about
// the bytes at its seam: its work is dropped, and it is to be scanned again
// from where that text ends, by the next thread to claim work.
void scan_again(stretch_turns& turns) {
    stretch_record& record = record_of(turns, turns.turn);
    stretch_record again{};
    again.start_known = true;
    again.start = turns.written_to;
    again.limit = record.limit;
    record = again;
    turns.again = true;
    turns.turn_passed.notify_all();
}

// The one rule for the stretch at the turn, scanned from `start`: it is
// admitted to the text only where it starts where the text written so far
// ends; otherwise it is scanned again from there. Returns whether it was
// admitted; one that read a Ctrl-Z then ends the text.
bool admit_to_text(stretch_turns& turns, std::uint64_t start) {
    if (start != turns.written_to) {
        scan_again(turns);
        return false;
    }
    if (record_of(turns, turns.turn).ends_text) end_text_before(turns, turns.turn + 1);
    return true;
}

// What the turn does at the stretch it has reached, or whose record has just
// changed: it passes over every stretch that is done, that covers nothing,
// or that the text ends before, and stops at one whose thread still works
// on it, or that is to be scanned again. A failed one fails the run there.
// Called by the thread of the stretch at the turn.
void settle_turn(stretch_turns& turns) {
    while (!turns.stopped && turns.turn < turns.claimed && turns.turn < turns.text_ends_before) {
        const stretch_record& at = record_of(turns, turns.turn);
        if (at.state == stretch_state::scanning || at.state == stretch_state::holding) break;
        // Covering nothing, it must lie inside the scan before: that one's
        // boundary is past the first empty line that starts after it.
        if (at.state == stretch_state::no_boundary && turns.written_to <= at.limit) {
            scan_again(turns);
            break;
        }
        bool covers = at.state != stretch_state::no_boundary && at.start_known;
        if (covers && !admit_to_text(turns, at.start)) break;
        if (at.state == stretch_state::failed) {
            stop_locked(turns, at.failure);
            break;
        }
        if (at.state == stretch_state::done) turns.written_to = at.end;
        ++turns.turn;
    }
    turns.turn_passed.notify_all();
}

}  // namespace

bool make_turns(stretch_turns& turns) {
    turns.records.reset(new (std::nothrow) stretch_record[stretches_ahead]);
    return turns.records != nullptr;
}

stretch_record& record_of(stretch_turns& turns, std::uint64_t index) { return turns.records[index % stretches_ahead]; }

void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    for (std::uint64_t now = value.load(std::memory_order_relaxed);
         to < now && !value.compare_exchange_weak(now, to, std::memory_order_relaxed);) {
    }
}

std::uint64_t claim_next_locked(stretch_turns& turns, std::uint64_t limit) {
    std::uint64_t index = turns.claimed++;
    record_of(turns, index) = {};
    record_of(turns, index).limit = limit;
    return index;
}

bool claim_again_locked(stretch_turns& turns, std::uint64_t& index, std::uint64_t& start, std::uint64_t& limit) {
    if (!turns.again || turns.stopped) return false;
    turns.again = false;
    const stretch_record& record = record_of(turns, turns.turn);
    index = turns.turn;
    start = record.start;
    limit = record.limit;
    return true;
}

void stop_locked(stretch_turns& turns, scan_result why) {
    if (!turns.stopped) turns.result = why;
    turns.stopped = true;
    turns.turn_passed.notify_all();
}

void stop(stretch_turns& turns, scan_result why) {
    std::lock_guard<std::mutex> hold(turns.lock);
    stop_locked(turns, why);
}

void end_text_before(stretch_turns& turns, std::uint64_t index) {
    lower_to(turns.text_ends_before, index);
    turns.turn_passed.notify_all();
}

turn_state turn_of_locked(const stretch_turns& turns, std::uint64_t index) {
    if (turns.stopped || index >= turns.text_ends_before) return turn_state::never;
    return turns.turn == index ? turn_state::now : turn_state::later;
}

turn_state take_turn_locked(stretch_turns& turns, std::uint64_t index, std::uint64_t start) {
    turn_state state = turn_of_locked(turns, index);
    if (state != turn_state::now) return state;
    return admit_to_text(turns, start) ? state : turn_state::never;
}

void record_start(stretch_turns& turns, std::uint64_t index, std::uint64_t start) {
    std::lock_guard<std::mutex> hold(turns.lock);
    stretch_record& record = record_of(turns, index);
    record.start_known = true;
    record.start = start;
}

void end_text_at_ctrl_z(stretch_turns& turns, std::uint64_t index, std::uint64_t start) {
    std::lock_guard<std::mutex> hold(turns.lock);
    if (turns.turn == index && start == turns.written_to)
        end_text_before(turns, index + 1);
    else
        record_of(turns, index).ends_text = true;
}

void set_state_locked(stretch_turns& turns, std::uint64_t index, stretch_state state) {
    record_of(turns, index).state = state;
    if (turns.turn == index) settle_turn(turns);
}

void finish_failed(stretch_turns& turns, std::uint64_t index, scan_result failure) {
    std::lock_guard<std::mutex> hold(turns.lock);
    record_of(turns, index).failure = failure;
    set_state_locked(turns, index, stretch_state::failed);
}

void finish_without_boundary(stretch_turns& turns, std::uint64_t index) {
    std::lock_guard<std::mutex> hold(turns.lock);
    set_state_locked(turns, index, stretch_state::no_boundary);
}

}  // namespace finder
