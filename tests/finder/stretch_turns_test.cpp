// The parallel scan's turn protocol driven alone, on one thread and with no
// file: stretches are claimed, found to start somewhere and finish in any
// order, and the turn, the text written so far and the end of the text
// must follow.
#include "finder/scan/stretch_turns.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using finder::claimed_stretch;
using finder::scan_result;
using finder::stretch_state;
using finder::stretch_turns;
using finder::turn_state;

// Claims stretches of 100 bytes of a file of `size` on one thread, as many
// as it holds.
void claim_all(stretch_turns& turns, std::uint64_t size) {
    ASSERT_TRUE(turns.make_ring());
    turns.plan_claims({.file_size = size, .large = 100, .small = 100});
    for (claimed_stretch claimed{}; turns.claim(0, claimed);) ASSERT_FALSE(claimed.start_known);
}

// Stretch `index` of `turns` has scanned from `start` to `end` with nothing left to write.
void done_in(stretch_turns& turns, std::uint64_t index, std::uint64_t start, std::uint64_t end) {
    turns.record_start(index, start);
    EXPECT_EQ(turns.finish_done(index, end).output, nullptr);  // nothing was handed over
}

// Three stretches claimed, [0, 100), [100, 200) and [200, 300), the first
// starting at 0.
struct turns_test : ::testing::Test {
    stretch_turns turns;
    void SetUp() override {
        claim_all(turns, 300);
        ASSERT_EQ(turns.snapshot().claimed, 3u);
        turns.record_start(0, 0);
    }
    void done(std::uint64_t index, std::uint64_t start, std::uint64_t end) { done_in(turns, index, start, end); }
    turn_state take_turn(std::uint64_t index, std::uint64_t start) { return turns.take_turn(index, start); }
    finder::turns_snapshot now() const { return turns.snapshot(); }
};

TEST_F(turns_test, stretches_finishing_out_of_order_pass_the_turn_in_the_order_of_the_text) {
    done(2, 230, 300);
    done(1, 120, 230);
    EXPECT_EQ(now().turn, 0u);  // the first still scans
    EXPECT_EQ(take_turn(1, 120), turn_state::later);
    done(0, 0, 120);
    EXPECT_EQ(now().turn, 3u);
    EXPECT_EQ(now().written_to, 300u);
    EXPECT_FALSE(now().stopped);
}

TEST_F(turns_test, the_stretch_at_the_turn_takes_it_where_it_continues_the_text) {
    EXPECT_EQ(take_turn(0, 0), turn_state::now);
    done(0, 0, 120);
    EXPECT_EQ(take_turn(1, 120), turn_state::now);
    EXPECT_EQ(now().turn, 1u);  // it keeps the turn until it is done
}

TEST_F(turns_test, a_failed_stretch_in_the_text_fails_the_run_when_the_turn_reaches_it) {
    turns.record_start(1, 120);
    turns.finish_failed(1, scan_result::read_error);
    EXPECT_FALSE(now().stopped);  // not yet: the text might end before it
    done(0, 0, 120);
    EXPECT_TRUE(now().stopped);
    EXPECT_EQ(now().result, scan_result::read_error);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
}

TEST_F(turns_test, a_failed_stretch_past_the_end_of_the_text_is_dropped) {
    turns.end_text_at_ctrl_z(0, 0);  // at the turn, continuing the text: at once
    EXPECT_EQ(now().text_ends_before, 1u);
    turns.record_start(1, 120);
    turns.finish_failed(1, scan_result::read_error);
    done(0, 0, 120);
    EXPECT_FALSE(now().stopped);
    EXPECT_EQ(now().result, scan_result::ok);
    EXPECT_EQ(now().written_to, 120u);
    EXPECT_EQ(take_turn(1, 120), turn_state::never);
}

TEST_F(turns_test, a_ctrl_z_ends_the_text_only_once_its_stretch_is_admitted) {
    turns.record_start(1, 120);
    turns.end_text_at_ctrl_z(1, 120);
    EXPECT_EQ(now().text_ends_before, UINT64_MAX);  // the stretch before may yet disagree
    done(1, 120, 230);
    done(0, 0, 120);
    EXPECT_EQ(now().text_ends_before, 2u);
    EXPECT_EQ(now().turn, 2u);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
}

// The scan before found its boundary at 130, the stretch's own search at 120
// (a byte there changed between the two reads): no read came up short, so
// the text goes on. The stretch is scanned again from 130, its first scan
// (and its Ctrl-Z) dropped.
TEST_F(turns_test, a_stretch_that_disagrees_with_the_scan_before_is_scanned_again) {
    turns.record_start(1, 120);
    turns.end_text_at_ctrl_z(1, 120);
    done(1, 120, 230);
    done(0, 0, 130);
    EXPECT_EQ(now().turn, 1u);
    EXPECT_EQ(now().text_ends_before, UINT64_MAX);
    claimed_stretch again{};
    ASSERT_TRUE(turns.claim(0, again));
    EXPECT_TRUE(again.start_known);
    claimed_stretch none{};
    EXPECT_FALSE(turns.claim(0, none));  // once
    EXPECT_EQ(again.index, 1u);
    EXPECT_EQ(again.begin, 130u);
    EXPECT_EQ(again.next, 200u);
    EXPECT_EQ(take_turn(1, 130), turn_state::now);
    done(1, 130, 230);
    EXPECT_EQ(now().turn, 2u);
    EXPECT_EQ(now().written_to, 230u);
}

// A stretch that found output before its turn hands it over and goes on:
// the thread that brings the turn to it gets it to write, the turn waits
// there until it is written, and only then do its buffers come back.
TEST_F(turns_test, output_handed_over_is_written_by_the_thread_that_brings_the_turn) {
    finder::handed_output first, second;
    turns.record_start(1, 120);
    EXPECT_EQ(turns.hand_over(1, 230, first).output, nullptr);  // not at the turn: its thread goes on
    turns.record_start(2, 230);
    EXPECT_EQ(turns.hand_over(2, 300, second).output, nullptr);
    EXPECT_FALSE(first.back);
    finder::output_to_write next = turns.finish_done(0, 120);
    ASSERT_EQ(next.output, &first);
    EXPECT_EQ(next.index, 1u);
    EXPECT_EQ(now().turn, 1u);  // held at the stretch until its output is written
    EXPECT_EQ(take_turn(2, 230), turn_state::later);
    next = turns.handed_written(next);
    EXPECT_TRUE(first.back);
    ASSERT_EQ(next.output, &second);
    EXPECT_EQ(turns.handed_written(next).output, nullptr);
    EXPECT_TRUE(second.back);
    EXPECT_EQ(now().turn, 3u);
    EXPECT_EQ(now().written_to, 300u);
}

// Handed over from a start the text written so far does not reach, the
// output is dropped unwritten (its buffers come back) and the stretch is
// scanned again; a stretch waiting for room takes its turn once it comes.
TEST_F(turns_test, output_handed_over_that_does_not_continue_the_text_comes_back_unwritten) {
    finder::handed_output handed;
    turns.record_start(1, 120);
    EXPECT_EQ(turns.hand_over(1, 230, handed).output, nullptr);
    EXPECT_EQ(turns.finish_done(0, 130).output, nullptr);
    EXPECT_TRUE(handed.back);
    EXPECT_TRUE(now().rescan_pending);
    turns.record_start(2, 230);
    EXPECT_EQ(turns.wait_for_room(2, 230, handed), turn_state::later);  // its thread may hold again
    claimed_stretch again{};
    ASSERT_TRUE(turns.claim(0, again));
    done(1, 130, 230);
    finder::handed_output still_out;
    still_out.back = false;
    EXPECT_EQ(turns.wait_for_room(2, 230, still_out), turn_state::now);
}

TEST_F(turns_test, a_stretch_at_the_turn_that_does_not_continue_the_text_never_writes) {
    done(0, 0, 130);
    EXPECT_EQ(take_turn(1, 120), turn_state::never);
    EXPECT_TRUE(now().rescan_pending);
    EXPECT_EQ(turns.record(1).start, 130u);
    EXPECT_EQ(turns.record(1).state, stretch_state::scanning);
}

// A stretch with no boundary lies inside the scan before it, whose boundary
// is past the first empty line after the stretch: one that ends inside it
// disagrees.
TEST_F(turns_test, a_stretch_without_a_boundary_is_passed_over_only_inside_the_scan_before) {
    EXPECT_EQ(turns.finish_without_boundary(1).output, nullptr);
    done(2, 230, 300);
    done(0, 0, 230);
    EXPECT_EQ(now().turn, 3u);
    EXPECT_EQ(now().written_to, 300u);

    stretch_turns inside;
    claim_all(inside, 200);
    EXPECT_EQ(inside.finish_without_boundary(1).output, nullptr);
    done_in(inside, 0, 0, 150);
    EXPECT_EQ(inside.snapshot().turn, 1u);
    EXPECT_TRUE(inside.snapshot().rescan_pending);
    EXPECT_EQ(inside.record(1).start, 150u);
}

TEST_F(turns_test, the_end_of_the_file_in_a_stretch_ends_the_text_after_it) {
    turns.end_text_before(2);
    done(1, 120, 230);
    done(0, 0, 120);
    EXPECT_EQ(now().turn, 2u);
    EXPECT_EQ(now().written_to, 230u);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
    EXPECT_FALSE(now().stopped);
}

#ifndef NDEBUG
// Where assertions are on, every change is checked: a stretch that has come
// to rest (finished twice, say) takes no other step.
TEST_F(turns_test, a_stretch_at_rest_takes_no_other_step) {
    done(1, 120, 230);
    EXPECT_DEATH((void)turns.finish_without_boundary(1), "legal steps");
    finder::handed_output handed;
    EXPECT_DEATH((void)turns.hand_over(1, 230, handed), "legal steps");
    EXPECT_DEATH(turns.finish_failed(1, scan_result::read_error), "legal steps");
}
#endif

}  // namespace
