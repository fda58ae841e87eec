#include "finder/scan/stretch_turns.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace finder {

namespace {

// A claim takes at most this share of what is left for each thread.
constexpr std::uint64_t end_shares_per_thread = 2;

#ifndef NDEBUG
// The steps a claimed stretch's state may take, besides being scanned again
// from the start: a scan comes to rest, or holds its output and then is done.
bool is_legal_step(stretch_state from, stretch_state to) {
    if (from == to || from == stretch_state::scanning) return true;
    return from == stretch_state::holding && to == stretch_state::done;
}
#endif

}  // namespace

bool stretch_turns::make_ring() {
    checked_lock hold(lock_);
    records_.reset(new (std::nothrow) stretch_record[stretches_ahead]);
    return records_ != nullptr;
}

void stretch_turns::plan_claims(const claim_plan& plan) {
    checked_lock hold(lock_);
    plan_ = plan;
    // Small until a stretch shows how dense the output is: a large stretch
    // of dense output would fill what it may hold long before its turn, and
    // format alone once the turn reaches it.
    next_size_ = plan.small;
}

stretch_record& stretch_turns::record_of_locked(std::uint64_t index) { return records_[index % stretches_ahead]; }

bool stretch_turns::nothing_left_locked(std::size_t worker) const {
    return stopped_ || cursor_ >= plan_.file_size || claimed_ >= text_ends_before_ ||
           (claims_shrunk_ && worker >= plan_.threads_when_pressed);
}

// How much the next claim takes: the run's stretch size, or near the end a
// share of what is left, a multiple of the small size and at least that.
std::uint64_t stretch_turns::claim_size_locked() const {
    std::uint64_t share = (plan_.file_size - cursor_) / (end_shares_per_thread * plan_.threads);
    share -= share % plan_.small;
    return std::clamp(share, plan_.small, next_size_);
}

bool stretch_turns::claim(std::size_t worker, claimed_stretch& claimed) {
    checked_lock hold(lock_);
    while (!rescan_pending_ && !nothing_left_locked(worker) && claimed_ >= turn_ + stretches_ahead)
        hold.wait(turn_passed_);
    claimed.start_known = claim_again_locked(claimed);
    if (!claimed.start_known) {
        if (nothing_left_locked(worker)) return false;
        claim_next_locked(claimed);
    }
    check_turns_locked();
    return true;
}

// Takes the stretch at the turn that is to be scanned again, if there is
// one and the run goes on.
bool stretch_turns::claim_again_locked(claimed_stretch& claimed) {
    if (!rescan_pending_ || stopped_) return false;
    rescan_pending_ = false;
    const stretch_record& record = record_of_locked(turn_);
    claimed.index = turn_;
    claimed.begin = record.start;
    claimed.next = record.limit;
    return true;
}

// The next stretch in the order of the text; its record is where the one a
// ring before it had its own, which the turn has passed.
void stretch_turns::claim_next_locked(claimed_stretch& claimed) {
    claimed.begin = cursor_;
    claimed.next = cursor_ = std::min(plan_.file_size, cursor_ + claim_size_locked());
    claimed.index = claimed_++;
    record_of_locked(claimed.index) = {};
    record_of_locked(claimed.index).limit = claimed.next;
    if (cursor_ >= plan_.file_size) turn_passed_.notify_all();  // none left: no thread waits to claim
}

std::uint64_t stretch_turns::unwritten() const {
    checked_lock hold(lock_);
    return claimed_ - turn_;
}

void stretch_turns::add_claimers(unsigned count) {
    checked_lock hold(lock_);
    plan_.threads += count;
}

void stretch_turns::shrink_claims() {
    checked_lock hold(lock_);
    next_size_ = std::min(next_size_, plan_.small);
    claims_shrunk_ = true;
}

void stretch_turns::grow_claims_if_sparse(std::uint64_t scanned, std::uint64_t output) {
    checked_lock hold(lock_);
    // A large stretch's output, at this density, fits: output / scanned * large <= held_output
    // (in floating point: a stretch of one endless line may scan and write terabytes).
    bool fits = static_cast<double>(output) * static_cast<double>(plan_.large) <=
                static_cast<double>(plan_.held_output) * static_cast<double>(scanned);
    if (!claims_shrunk_ && fits) next_size_ = plan_.large;
}

void stretch_turns::record_start(std::uint64_t index, std::uint64_t start) {
    checked_lock hold(lock_);
    stretch_record& record = record_of_locked(index);
    record.start_known = true;
    record.start = start;
    check_turns_locked();
}

// Where stretch `index` stands: its turn has come, is yet to come, or never
// will (a failure, or the text ended before it).
turn_state stretch_turns::turn_of_locked(std::uint64_t index) const {
    if (stopped_ || index >= text_ends_before_) return turn_state::never;
    return turn_ == index ? turn_state::now : turn_state::later;
}

turn_state stretch_turns::take_turn_locked(std::uint64_t index, std::uint64_t start) {
    turn_state state = turn_of_locked(index);
    if (state != turn_state::now) return state;
    return admit_to_text_locked(start) ? state : turn_state::never;
}

turn_state stretch_turns::take_turn(std::uint64_t index, std::uint64_t start) {
    checked_lock hold(lock_);
    turn_state state = take_turn_locked(index, start);
    check_turns_locked();
    return state;
}

turn_state stretch_turns::wait_for_turn(std::uint64_t index, std::uint64_t start) {
    checked_lock hold(lock_);
    while (turn_of_locked(index) == turn_state::later) hold.wait(turn_passed_);
    turn_state state = take_turn_locked(index, start);
    check_turns_locked();
    return state;
}

void stretch_turns::end_text_before_locked(std::uint64_t index) {
    lower_to(text_ends_before_, index);
    turn_passed_.notify_all();
}

void stretch_turns::end_text_before(std::uint64_t index) {
    checked_lock hold(lock_);
    end_text_before_locked(index);
    check_turns_locked();
}

void stretch_turns::end_text_at_ctrl_z(std::uint64_t index, std::uint64_t start) {
    checked_lock hold(lock_);
    if (turn_ == index && start == written_to_)
        end_text_before_locked(index + 1);
    else
        record_of_locked(index).ends_text = true;
    check_turns_locked();
}

output_to_write stretch_turns::hand_over(std::uint64_t index, std::uint64_t end, handed_output& output) {
    checked_lock hold(lock_);
    stretch_record& record = record_of_locked(index);
    record.end = end;
    record.handed = &output;
    output.back = false;
    output_to_write next = come_to_rest_locked(index, stretch_state::holding);
    check_turns_locked();
    return next;
}

output_to_write stretch_turns::handed_written(const output_to_write& written) {
    checked_lock hold(lock_);
    stretch_record& record = record_of_locked(written.index);
    assert(turn_ == written.index && record.handed == written.output && "only the output at the turn is written");
    record.handed->back = true;
    record.handed = nullptr;
    output_to_write next = come_to_rest_locked(written.index, stretch_state::done);
    check_turns_locked();
    return next;
}

turn_state stretch_turns::wait_for_room(std::uint64_t index, std::uint64_t start, const handed_output& oldest) {
    checked_lock hold(lock_);
    while (!oldest.back && turn_of_locked(index) == turn_state::later) hold.wait(turn_passed_);
    turn_state state = oldest.back && turn_of_locked(index) == turn_state::later ? turn_state::later
                                                                                 : take_turn_locked(index, start);
    check_turns_locked();
    return state;
}

// Stretch `index` has come to rest in `state` (or handed its output over),
// on its own thread; if it is at the turn, the turn moves on from it.
output_to_write stretch_turns::come_to_rest_locked(std::uint64_t index, stretch_state state) {
    record_of_locked(index).state = state;
    return turn_ == index ? settle_turn_locked() : output_to_write{};
}

output_to_write stretch_turns::finish_done(std::uint64_t index, std::uint64_t end) {
    checked_lock hold(lock_);
    record_of_locked(index).end = end;
    output_to_write next = come_to_rest_locked(index, stretch_state::done);
    check_turns_locked();
    return next;
}

void stretch_turns::finish_failed(std::uint64_t index, scan_result failure) {
    checked_lock hold(lock_);
    record_of_locked(index).failure = failure;
    // A failed stretch at the turn stops the run there: the turn moves on to no output.
    output_to_write none = come_to_rest_locked(index, stretch_state::failed);
    assert(none.output == nullptr);
    (void)none;
    check_turns_locked();
}

output_to_write stretch_turns::finish_without_boundary(std::uint64_t index) {
    checked_lock hold(lock_);
    output_to_write next = come_to_rest_locked(index, stretch_state::no_boundary);
    check_turns_locked();
    return next;
}

// The stretch at the turn disagrees with the text written so far about
// the bytes at its seam: its work is dropped (an output it handed over goes
// back unwritten), and it is to be scanned again from where that text ends,
// by the next thread to claim work.
void stretch_turns::scan_again_locked() {
    stretch_record& record = record_of_locked(turn_);
    if (record.handed != nullptr) record.handed->back = true;
    stretch_record fresh{};
    fresh.start_known = true;
    fresh.start = written_to_;
    fresh.limit = record.limit;
    record = fresh;
    rescan_pending_ = true;
    turn_passed_.notify_all();
}

// The one rule for the stretch at the turn, scanned from `start`: it is
// admitted to the text only where it starts where the text written so far
// ends; otherwise it is scanned again from there. Returns whether it was
// admitted; one that read a Ctrl-Z then ends the text.
bool stretch_turns::admit_to_text_locked(std::uint64_t start) {
    if (start != written_to_) {
        scan_again_locked();
        return false;
    }
    stretch_record& record = record_of_locked(turn_);
    record.admitted = true;
    record.admitted_start = start;
    if (record.ends_text) end_text_before_locked(turn_ + 1);
    return true;
}

// What the turn does at the stretch it has reached, or whose record has just
// changed: it passes over every stretch that is done, that covers nothing,
// or that the text ends before, and stops at one whose thread still works
// on it, that is to be scanned again, or whose output, handed over, the
// caller is then to write. A failed one fails the run there. Called on the
// thread of the stretch at the turn, as it comes to rest.
output_to_write stretch_turns::settle_turn_locked() {
    output_to_write next{};
    while (!stopped_ && turn_ < claimed_ && turn_ < text_ends_before_) {
        const stretch_record& at = record_of_locked(turn_);
        if (at.state == stretch_state::scanning) break;
        // Covering nothing, it must lie inside the scan before: that one's
        // boundary is past the first empty line that starts after it.
        if (at.state == stretch_state::no_boundary && written_to_ <= at.limit) {
            scan_again_locked();
            break;
        }
        bool covers = at.state != stretch_state::no_boundary && at.start_known;
        if (covers && !admit_to_text_locked(at.start)) break;
        if (at.state == stretch_state::holding) {
            next = {turn_, at.handed};
            break;
        }
        if (at.state == stretch_state::failed) {
            stop_locked(at.failure);
            break;
        }
        if (at.state == stretch_state::done) written_to_ = at.end;
        ++turn_;
    }
    turn_passed_.notify_all();
    return next;
}

void stretch_turns::stop_locked(scan_result why) {
    if (!stopped_) result_ = why;
    stopped_ = true;
    turn_passed_.notify_all();
}

void stretch_turns::stop(scan_result why) {
    checked_lock hold(lock_);
    stop_locked(why);
    check_turns_locked();
}

scan_result stretch_turns::result() const {
    checked_lock hold(lock_);
    return result_;
}

turns_snapshot stretch_turns::snapshot() const {
    checked_lock hold(lock_);
    return {claimed_, turn_, written_to_, text_ends_before_, rescan_pending_, stopped_, result_};
}

stretch_record stretch_turns::record(std::uint64_t index) const {
    checked_lock hold(lock_);
    return records_[index % stretches_ahead];
}

// The protocol's invariants, checked after every change where assertions are
// on: against what the last check saw, for the stretches from the turn on.
void stretch_turns::check_turns_locked() {
#ifndef NDEBUG
    assert(turn_ <= claimed_ && claimed_ <= turn_ + stretches_ahead && "turn <= claimed <= turn + ring size");
    assert(turn_ >= checked_.turn && "the turn never goes back");
    assert(written_to_ >= checked_.written_to && "the text written so far never shrinks");
    for (std::uint64_t index = turn_; index < claimed_; ++index) {
        const stretch_record& record = record_of_locked(index);
        stretch_state& seen = checked_.states[index % stretches_ahead];
        bool claimed_since = index >= checked_.claimed;
        bool scanned_again = index == turn_ && rescan_pending_ && record.state == stretch_state::scanning;
        assert((claimed_since ? record.state == stretch_state::scanning
                              : is_legal_step(seen, record.state) || scanned_again) &&
               "a stretch's state takes only legal steps");
        assert((!record.admitted || (index == turn_ && record.admitted_start == written_to_)) &&
               "only the stretch at the turn is admitted, from where the text written so far ends");
        seen = record.state;
    }
    assert((!rescan_pending_ || record_of_locked(turn_).start == written_to_) &&
           "a stretch scanned again starts where the text written so far ends");
    checked_.claimed = claimed_;
    checked_.turn = turn_;
    checked_.written_to = written_to_;
#endif
}

void lower_to(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    for (std::uint64_t now = value.load(std::memory_order_relaxed);
         to < now && !value.compare_exchange_weak(now, to, std::memory_order_relaxed);) {
    }
}

}  // namespace finder
