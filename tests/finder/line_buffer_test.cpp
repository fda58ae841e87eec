// The block reader's buffer on its own: where each read puts the parts, what
// the reading rules leave of them, and how the unfinished line is carried.
#include "finder/scan/line_buffer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/memory_source.h"

namespace {

using finder::line_buffer;
using test_support::memory_source;

// Every buffer here is made with this size, and the length test takes its limit from it: 64 / 4 *
// 3 = 48.
constexpr std::size_t capacity = 64;

// The range is half open, and the string is built from a pointer and a length, so `end` must not
// be below `from` or the length wraps.
std::string parts(const line_buffer& buffer, std::size_t from, std::size_t end) {
    return {buffer.bytes + from, end - from};
}

// A buffer after one fill for each of `reads`, with no carrying between them.
struct filled_buffer {
    line_buffer buffer;
    memory_source source;

    // The loop takes its count before the first fill, so it makes one fill per entry whatever the
    // source does with its list. An empty entry counts too: that fill must also return `filled`,
    // and the end shows only in `at_end`. The checks are EXPECT because a constructor cannot use
    // gtest's ASSERT.
    explicit filled_buffer(std::vector<std::string> reads) : source{.reads = std::move(reads)} {
        EXPECT_TRUE(finder::make_line_buffer(buffer, capacity));
        finder::reset_line_buffer(buffer);
        for (std::size_t n = source.reads.size(); n > 0; --n)
            EXPECT_EQ(finder::fill(buffer, source.pipe()), finder::fill_result::filled);
    }
};

// `lines_end` is an offset just past the last line feed, or 0 without one. "ab" then "c\nd" leaves
// "abc\nd": the line feed is at 3, so `lines_end` is 4 and `filled` is 5.
TEST(line_buffer_test, a_fill_ends_the_complete_lines_after_the_last_line_feed) {
    struct {
        const char* name;
        std::vector<std::string> reads;
        std::size_t lines_end, filled;
        bool at_end;
    } cases[] = {
        {"lines_then_unfinished", {"ab\ncd\nef"}, 6, 8, false},
        {"no_line_feed_no_complete_line", {"abc"}, 0, 3, false},
        {"ends_in_a_line_feed", {"ab\n"}, 3, 3, false},
        {"a_line_finished_by_the_next_read", {"ab", "c\nd"}, 4, 5, false},
        {"a_read_without_line_feed_after_the_unfinished_line", {"ab", "cd"}, 0, 4, false},
        {"nothing_read_is_the_end", {""}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filled_buffer b(c.reads);
        EXPECT_EQ(b.buffer.lines_end, c.lines_end);
        EXPECT_EQ(b.buffer.filled, c.filled);
        EXPECT_EQ(b.buffer.at_end, c.at_end);
    }
}

// The complete lines from `dirty` on, and at the end of the text the last one.
TEST(line_buffer_test, cleaning_applies_the_reading_rules_from_the_dirty_line_on) {
    // `dirty` is the offset of a line start. With 4 in "a\rb\nc\rd\n", the first four bytes keep
    // their CR and only "c\rd\n" is cleaned.
    struct {
        const char* name;
        std::vector<std::string> reads;
        std::size_t dirty;
        std::string clean;  // [0, the end cleaning returns)
        bool at_end;
    } cases[] = {
        {"a_lone_cr_is_dropped", {"a\rb\nc"}, 0, "ab\n", false},
        {"the_cr_before_a_line_feed_stays", {"a\r\nb\n"}, 0, "a\r\nb\n", false},
        {"a_cr_whose_line_feed_comes_in_the_next_read_stays", {"a\r", "\nb"}, 0, "a\r\n", false},
        {"lines_before_the_dirty_one_are_left_alone", {"a\rb\nc\rd\n"}, 4, "a\rb\ncd\n", false},
        {"ctrl_z_ends_the_text",
         {"a\nb\x1a"
          "c\n"},
         0,
         "a\nb\n",
         true},
        {"ctrl_z_at_a_line_start_leaves_no_line",
         {"a\n\x1a"
          "b"},
         0,
         "a\n",
         true},
        {"the_last_line_gets_its_line_feed", {"ab", ""}, 0, "ab\n", true},
        {"a_last_line_of_crs_is_no_line", {"a\n\r\r", ""}, 0, "a\n", true},
        {"a_last_line_loses_its_crs", {"a\nb\rc\r", ""}, 0, "a\nbc\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        filled_buffer b(c.reads);
        // Dropped CRs shorten the text in place, so only the returned offset tells where the
        // cleaned lines stop.
        std::size_t clean_end = finder::clean_from(b.buffer, c.dirty);
        EXPECT_EQ(parts(b.buffer, 0, clean_end), c.clean);
        EXPECT_EQ(b.buffer.at_end, c.at_end);
        if (c.at_end) {
            EXPECT_EQ(b.buffer.lines_end, b.buffer.filled);  // nothing is left unfinished
        }
    }
}

TEST(line_buffer_test, a_ctrl_z_is_looked_for_only_in_the_new_bytes_of_the_unfinished_line) {
    struct {
        const char* name;
        std::vector<std::string> reads;
        bool ends_text;
    } cases[] = {
        {"in_the_unfinished_line",
         {"ab\nc\x1a"
          "d"},
         true},
        {"only_in_complete_lines", {"a\x1a\nb"}, false},
        {"none", {"ab\ncd"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary buffer lives until the whole statement ends, so the call may read it. A
        // Ctrl-Z inside a complete line gives false here; `clean_from` is what ends the text at
        // that one.
        EXPECT_EQ(finder::tail_ends_text(filled_buffer(c.reads).buffer), c.ends_text);
    }
}

// Carried, the unfinished line ends on a page boundary, where the next read begins.
TEST(line_buffer_test, the_unfinished_line_is_carried_to_the_front) {
    filled_buffer b({"ab\ncd\nefg"});
    // The six bytes of "ab\ncd\n" go into `offset`, and "efg" stays with no complete line. `bytes`
    // itself moves: three bytes ending on a page boundary start at 4093 modulo 4096, so pointers
    // taken before the call no longer mark the front.
    finder::carry_tail(b.buffer);
    EXPECT_EQ(parts(b.buffer, 0, b.buffer.filled), "efg");
    EXPECT_EQ(b.buffer.offset, 6u);
    EXPECT_EQ(b.buffer.lines_end, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.buffer.bytes + b.buffer.filled) % 4096, 0u);
    // The new bytes must join the carried ones without a gap: "efg" and "h\ni" give "efgh\ni",
    // whose complete part is five bytes.
    b.source.reads.push_back("h\ni");
    ASSERT_EQ(finder::fill(b.buffer, b.source.pipe()), finder::fill_result::filled);
    EXPECT_EQ(parts(b.buffer, 0, b.buffer.lines_end), "efgh\n");
}

TEST(line_buffer_test, an_unfinished_line_of_three_quarters_of_the_buffer_is_too_long) {
    std::size_t too_long = capacity / 4 * 3;
    // The first text is 49 bytes in all but its unfinished line is 47, so only the part after the
    // last line feed counts. At exactly 48 the line is too long.
    EXPECT_FALSE(finder::tail_too_long(filled_buffer({"a\n" + std::string(too_long - 1, 'x')}).buffer));
    EXPECT_TRUE(finder::tail_too_long(filled_buffer({"a\n" + std::string(too_long, 'x')}).buffer));
}

TEST(line_buffer_test, dropping_the_front_finds_the_parts_of_the_rest) {
    filled_buffer b({"abcdef\ngh\nij"});
    // The cut may fall inside a line. Of 12 bytes 9 remain, and `lines_end` moves from 10 to 7
    // with them.
    finder::drop_front(b.buffer, 3);
    EXPECT_EQ(parts(b.buffer, 0, b.buffer.filled), "def\ngh\nij");
    EXPECT_EQ(b.buffer.lines_end, 7u);
    EXPECT_EQ(b.buffer.offset, 3u);
}

TEST(line_buffer_test, ending_the_text_leaves_nothing_to_scan) {
    filled_buffer b({"ab\ncd"});
    // The complete line "ab\n" is discarded along with the unfinished "cd".
    finder::end_text(b.buffer);
    EXPECT_TRUE(b.buffer.at_end);
    EXPECT_EQ(b.buffer.filled, 0u);
    EXPECT_EQ(b.buffer.lines_end, 0u);
}

TEST(line_buffer_test, a_read_error_is_a_value) {
    line_buffer buffer;
    ASSERT_TRUE(finder::make_line_buffer(buffer, capacity));
    finder::reset_line_buffer(buffer);
    // Without captures the lambda converts to the plain function pointer a source needs.
    // `filled_buffer` cannot serve here, since it expects each of its fills to succeed.
    auto failing = [](void*, char*, std::size_t) -> std::ptrdiff_t { return -1; };
    EXPECT_EQ(finder::fill(buffer, {failing, nullptr}), finder::fill_result::read_error);
}

}  // namespace
