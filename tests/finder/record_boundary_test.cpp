// Where a stretch of a file may start its scan afresh: just past the first
// empty line from an offset on, each case fed to the walk at every piece
// size, and read from a source.
#include "finder/scan/record_boundary.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "tests/support/memory_source.h"

namespace {

using finder::record_boundary;

// Longer than every text in the table, so as a limit or a grid it never comes into play.
constexpr std::uint64_t no_edge = 1000;

struct boundary_case {
    const char* name;
    std::string text;
    // An empty line must start before limit: in "ab\n\ncd" it starts at 3, so limit 4 finds it and
    // limit 3 does not. With CRs at 2 and 3, grid 4 still gives an empty line and grid 3 does not.
    std::uint64_t from, limit, grid;
    record_boundary::kind what;
    // Compared only for found; the 0 in the none rows is never read.
    std::uint64_t at;  // found: just past the empty line
};

const boundary_case cases[] = {
    {"an_empty_line", "ab\n\ncd", 1, no_edge, no_edge, record_boundary::found, 4},
    {"an_empty_line_starting_at_from", "ab\n\ncd", 3, no_edge, no_edge, record_boundary::found, 4},
    {"an_empty_line_before_from", "ab\n\ncd\n", 4, no_edge, no_edge, record_boundary::none, 0},
    {"from_inside_a_line", "ab\ncd\n\ne", 4, no_edge, no_edge, record_boundary::found, 7},
    {"cr_lf", "a\r\n\r\nb", 1, no_edge, no_edge, record_boundary::found, 5},
    {"a_run_of_crs", "a\n\r\r\r\nb", 1, no_edge, no_edge, record_boundary::found, 6},
    {"a_cr_then_text_is_no_empty_line", "a\n\rb\n\nc", 1, no_edge, no_edge, record_boundary::found, 6},
    {"crs_up_to_the_edge", "a\n\r\r\nb", 1, no_edge, 4, record_boundary::found, 5},
    {"crs_past_the_edge", "a\n\r\r\nb", 1, no_edge, 3, record_boundary::none, 0},
    {"crs_past_the_edge_then_another", "a\n\r\r\n\nb", 1, no_edge, 3, record_boundary::found, 6},
    {"an_empty_line_starts_before_the_limit", "ab\n\ncd", 1, 4, no_edge, record_boundary::found, 4},
    {"an_empty_line_at_the_limit", "ab\n\ncd", 1, 3, no_edge, record_boundary::none, 0},
    {"a_ctrl_z_ends_the_text", "a\x1a\n\nb", 1, no_edge, no_edge, record_boundary::none, 0},
    {"a_ctrl_z_after_the_boundary", "a\n\n\x1a", 1, no_edge, no_edge, record_boundary::found, 3},
    {"from_at_the_limit", "ab\n\ncd", 3, 3, no_edge, record_boundary::none, 0},
    {"no_empty_line", "ab\ncd\n", 1, no_edge, no_edge, record_boundary::none, 0},
    {"from_the_start_an_empty_first_line", "\nab", 0, no_edge, no_edge, record_boundary::found, 1},
    {"from_the_start_inside_a_line", "ab\n\ncd", 0, no_edge, no_edge, record_boundary::found, 4},
};

TEST(record_boundary_test, the_walk_agrees_at_every_piece_size) {
    for (const auto& c : cases) {
        // Size 1 parts every CR from its LF, so what the walk knows of a line must last from one
        // call to the next.
        for (std::size_t size = 1; size <= c.text.size(); ++size) {
            SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(size));
            finder::boundary_walk walk = finder::start_boundary_walk(c.from, c.limit, c.grid);
            // Feeding begins at walk.next, the first byte the walk asks for, which need not be
            // from. Pieces follow without a gap and the last is cut to the text: at 4 of 6 bytes,
            // size 4 passes 2.
            for (std::uint64_t at = walk.next; !walk.decided && at < c.text.size(); at += size)
                finder::walk_bytes(walk, c.text.data() + at, std::min<std::size_t>(size, c.text.size() - at), at);
            // Nothing tells the walk that the text is over, so one left undecided must already
            // read none, as in no_empty_line.
            EXPECT_EQ(walk.result.what, c.what);
            if (c.what == record_boundary::found) {
                EXPECT_EQ(walk.result.at, c.at);
            }
        }
    }
}

TEST(record_boundary_test, the_search_reads_what_the_walk_needs) {
    // One buffer serves all the cases, so a search must not take bytes left by the case before for
    // its own.
    auto piece = std::make_unique<char[]>(finder::boundary_piece_size);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::memory_source source{.file = c.text};
        record_boundary found = finder::find_record_boundary(source.seekable(), c.from, c.limit, c.grid, piece.get());
        EXPECT_EQ(found.what, c.what);
        if (c.what == record_boundary::found) {
            EXPECT_EQ(found.at, c.at);
        }
    }
}

// No byte before offset 2 is fed: the LF there is an empty line only because the walk is told that
// a line starts at 2, which puts the boundary at 3.
TEST(record_boundary_test, a_walk_known_to_start_a_line) {
    finder::boundary_walk walk = finder::start_boundary_walk_at_line_start(2, no_edge, no_edge);
    EXPECT_TRUE(finder::walk_bytes(walk, "\n", 1, 2));
    EXPECT_EQ(walk.result.what, record_boundary::found);
    EXPECT_EQ(walk.result.at, 3u);
}

// This text has a boundary at 4, but the failed read must not pass for none, which would mean that
// the text was searched.
TEST(record_boundary_test, a_failed_read_is_a_read_error) {
    auto piece = std::make_unique<char[]>(finder::boundary_piece_size);
    test_support::memory_source source{.file = "ab\n\ncd", .broken = true};
    EXPECT_EQ(finder::find_record_boundary(source.seekable(), 1, no_edge, no_edge, piece.get()).what,
              record_boundary::read_error);
}

}  // namespace
