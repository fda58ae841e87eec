// The parallel scan's turn protocol driven alone, on one thread and with no
// file: stretches are claimed, found to start somewhere and finish in any
// order, and the turn, the text written so far and the end of the text
// must follow.
#include "finder/scan/stretch_turns.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using finder::scan_result;
using finder::stretch_state;
using finder::stretch_turns;
using finder::turn_state;

// Three stretches claimed, [0, 100), [100, 200) and [200, 300), the first
// starting at 0.
struct turns_test : ::testing::Test {
    stretch_turns turns;
    void SetUp() override {
        ASSERT_TRUE(finder::make_turns(turns));
        {
            std::lock_guard<std::mutex> hold(turns.lock);
            for (std::uint64_t limit : {100u, 200u, 300u}) finder::claim_next_locked(turns, limit);
        }
        finder::record_start(turns, 0, 0);
    }
    // Stretch `index` has scanned from `start` to `end` with nothing left to write.
    void done(std::uint64_t index, std::uint64_t start, std::uint64_t end) {
        finder::record_start(turns, index, start);
        std::lock_guard<std::mutex> hold(turns.lock);
        finder::record_of(turns, index).end = end;
        finder::set_state_locked(turns, index, stretch_state::done);
    }
    turn_state take_turn(std::uint64_t index, std::uint64_t start) {
        std::lock_guard<std::mutex> hold(turns.lock);
        return finder::take_turn_locked(turns, index, start);
    }
};

TEST_F(turns_test, stretches_finishing_out_of_order_pass_the_turn_in_the_order_of_the_text) {
    done(2, 230, 300);
    done(1, 120, 230);
    EXPECT_EQ(turns.turn, 0u);  // the first still scans
    EXPECT_EQ(take_turn(1, 120), turn_state::later);
    done(0, 0, 120);
    EXPECT_EQ(turns.turn, 3u);
    EXPECT_EQ(turns.written_to, 300u);
    EXPECT_FALSE(turns.stopped);
}

TEST_F(turns_test, the_stretch_at_the_turn_takes_it_where_it_continues_the_text) {
    EXPECT_EQ(take_turn(0, 0), turn_state::now);
    done(0, 0, 120);
    EXPECT_EQ(take_turn(1, 120), turn_state::now);
    EXPECT_EQ(turns.turn, 1u);  // it keeps the turn until it is done
}

TEST_F(turns_test, a_failed_stretch_in_the_text_fails_the_run_when_the_turn_reaches_it) {
    finder::record_start(turns, 1, 120);
    finder::finish_failed(turns, 1, scan_result::read_error);
    EXPECT_FALSE(turns.stopped);  // not yet: the text might end before it
    done(0, 0, 120);
    EXPECT_TRUE(turns.stopped);
    EXPECT_EQ(turns.result, scan_result::read_error);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
}

TEST_F(turns_test, a_failed_stretch_past_the_end_of_the_text_is_dropped) {
    finder::end_text_at_ctrl_z(turns, 0, 0);  // at the turn, continuing the text: at once
    EXPECT_EQ(turns.text_ends_before, 1u);
    finder::record_start(turns, 1, 120);
    finder::finish_failed(turns, 1, scan_result::read_error);
    done(0, 0, 120);
    EXPECT_FALSE(turns.stopped);
    EXPECT_EQ(turns.result, scan_result::ok);
    EXPECT_EQ(turns.written_to, 120u);
    EXPECT_EQ(take_turn(1, 120), turn_state::never);
}

TEST_F(turns_test, a_ctrl_z_ends_the_text_only_once_its_stretch_is_admitted) {
    finder::record_start(turns, 1, 120);
    finder::end_text_at_ctrl_z(turns, 1, 120);
    EXPECT_EQ(turns.text_ends_before, UINT64_MAX);  // the stretch before may yet disagree
    done(1, 120, 230);
    done(0, 0, 120);
    EXPECT_EQ(turns.text_ends_before, 2u);
    EXPECT_EQ(turns.turn, 2u);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
}

// The scan before found its boundary at 130, the stretch's own search at 120
// (a byte there changed between the two reads): no read came up short, so
// the text goes on. The stretch is scanned again from 130, its first scan
// (and its Ctrl-Z) dropped.
TEST_F(turns_test, a_stretch_that_disagrees_with_the_scan_before_is_scanned_again) {
    finder::record_start(turns, 1, 120);
    finder::end_text_at_ctrl_z(turns, 1, 120);
    done(1, 120, 230);
    done(0, 0, 130);
    EXPECT_EQ(turns.turn, 1u);
    EXPECT_EQ(turns.text_ends_before, UINT64_MAX);
    std::uint64_t index = 0, start = 0, limit = 0;
    {
        std::lock_guard<std::mutex> hold(turns.lock);
        ASSERT_TRUE(finder::claim_again_locked(turns, index, start, limit));
        EXPECT_FALSE(finder::claim_again_locked(turns, index, start, limit));  // once
    }
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(start, 130u);
    EXPECT_EQ(limit, 200u);
    EXPECT_EQ(take_turn(1, 130), turn_state::now);
    done(1, 130, 230);
    EXPECT_EQ(turns.turn, 2u);
    EXPECT_EQ(turns.written_to, 230u);
}

TEST_F(turns_test, a_stretch_at_the_turn_that_does_not_continue_the_text_never_writes) {
    done(0, 0, 130);
    EXPECT_EQ(take_turn(1, 120), turn_state::never);
    EXPECT_TRUE(turns.again);
    EXPECT_EQ(finder::record_of(turns, 1).start, 130u);
    EXPECT_EQ(finder::record_of(turns, 1).state, stretch_state::scanning);
}

// A stretch with no boundary lies inside the scan before it, whose boundary
// is past the first empty line after the stretch: one that ends inside it
// disagrees.
TEST_F(turns_test, a_stretch_without_a_boundary_is_passed_over_only_inside_the_scan_before) {
    finder::finish_without_boundary(turns, 1);
    done(2, 230, 300);
    done(0, 0, 230);
    EXPECT_EQ(turns.turn, 3u);
    EXPECT_EQ(turns.written_to, 300u);

    stretch_turns inside;
    ASSERT_TRUE(finder::make_turns(inside));
    {
        std::lock_guard<std::mutex> hold(inside.lock);
        for (std::uint64_t limit : {100u, 200u}) finder::claim_next_locked(inside, limit);
    }
    finder::finish_without_boundary(inside, 1);
    finder::record_start(inside, 0, 0);
    {
        std::lock_guard<std::mutex> hold(inside.lock);
        finder::record_of(inside, 0).end = 150;
        finder::set_state_locked(inside, 0, stretch_state::done);
    }
    EXPECT_EQ(inside.turn, 1u);
    EXPECT_TRUE(inside.again);
    EXPECT_EQ(finder::record_of(inside, 1).start, 150u);
}

TEST_F(turns_test, the_end_of_the_file_in_a_stretch_ends_the_text_after_it) {
    {
        std::lock_guard<std::mutex> hold(turns.lock);
        finder::end_text_before(turns, 2);
    }
    done(1, 120, 230);
    done(0, 0, 120);
    EXPECT_EQ(turns.turn, 2u);
    EXPECT_EQ(turns.written_to, 230u);
    EXPECT_EQ(take_turn(2, 230), turn_state::never);
    EXPECT_FALSE(turns.stopped);
}

}  // namespace
