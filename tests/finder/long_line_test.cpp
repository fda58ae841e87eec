// A line too long for the buffer, taken piece by piece: what each role
// writes, and what the record state is after it, seen from the next line.
#include "finder/scan/long_line.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/memory_source.h"

namespace {

using finder::scan_mode;
using finder::scan_result;

// Where the long line stands: on a title, in a record, or in one being printed.
enum class place { title, in_record, in_printed_record };

// How the line can be read again: not at all, as it was, from a file that
// has shrunk since, or not without an error.
enum class again { pipe, file, shrunk, broken };

struct long_case {
    const char* name;
    scan_mode mode;
    std::string pattern;
    place where;
    std::vector<std::string> pieces;
    again source;
    bool at_end_of_text;
    std::string next_line;  // scanned after it, with its line feed
    std::string out;
    bool cut = false;
    scan_result result = scan_result::ok;
};

const long_case cases[] = {
    {"a_title_keeps_its_stamp",
     scan_mode::string,
     "memo",
     place::title,
     {"# 1990/05/03 (Thu) --", "---"},
     again::file,
     false,
     "memo\n",
     "# 1990/05/03  memo\r\n"},
    {"a_hit_across_pieces_is_printed_from_the_start",
     scan_mode::string,
     "bc",
     place::in_record,
     {"aab", "cdd"},
     again::file,
     false,
     "",
     "t aabcdd\r\n"},
    {"from_a_pipe_the_line_is_kept",
     scan_mode::string,
     "bc",
     place::in_record,
     {"aab", "cdd"},
     again::pipe,
     false,
     "",
     "t aabcdd\r\n"},
    {"crs_are_no_content",
     scan_mode::string,
     "bc",
     place::in_record,
     {"ab\r", "\rcd\r"},
     again::file,
     false,
     "",
     "t abcd\r\n"},
    {"no_hit_writes_nothing", scan_mode::string, "zz", place::in_record, {"aab", "cdd"}, again::file, false, "", ""},
    {"a_matching_title_prints_its_record",
     scan_mode::title,
     "bc",
     place::title,
     {"aab", "cdd"},
     again::file,
     false,
     "x\n",
     "aabcdd\r\nx\r\n"},
    {"a_title_that_does_not_match_starts_a_record",
     scan_mode::title,
     "zz",
     place::title,
     {"aab"},
     again::file,
     false,
     "zz\n",
     ""},
    {"a_printed_record_writes_it_as_it_comes",
     scan_mode::title,
     "",
     place::in_printed_record,
     {"ab", "c\rd"},
     again::pipe,
     false,
     "",
     "abcd\r\n"},
    {"another_record_is_skipped", scan_mode::title, "", place::in_record, {"ab", "cd"}, again::pipe, false, "", ""},
    {"a_line_of_crs_is_an_empty_line",
     scan_mode::title,
     "",
     place::in_printed_record,
     {"\r\r", "\r"},
     again::pipe,
     false,
     "",
     "\r\n"},
    {"crs_at_the_end_of_the_text_are_no_line",
     scan_mode::title,
     "",
     place::in_printed_record,
     {"\r\r", "\r"},
     again::pipe,
     true,
     "",
     ""},
    {"a_line_the_file_no_longer_reaches_is_cut",
     scan_mode::string,
     "bc",
     place::in_record,
     {"aab", "cdd"},
     again::shrunk,
     false,
     "",
     "",
     true},
    {"a_failed_read_again_is_a_read_error",
     scan_mode::string,
     "bc",
     place::in_record,
     {"aab", "cdd"},
     again::broken,
     false,
     "",
     "",
     false,
     scan_result::read_error},
};

bool append(void* context, const char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(bytes, size);
    return true;
}

// Brings a new scan to `where` by the line scan's own steps: in string mode
// past the title "t", which holds none of the patterns.
void place_scan(finder::line_scan& lines, place where) {
    if (where == place::title) return;
    if (lines.mode == scan_mode::string) {
        std::string title = "t\n";
        ASSERT_EQ(finder::scan_lines(lines, title.data(), title.data() + title.size(), false), nullptr);
    } else if (where == place::in_printed_record) {
        finder::title_matched(lines);
    } else {
        finder::title_passed(lines);
    }
}

TEST(long_line_test, each_role_writes_and_leaves_the_record_state) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string written;
        auto out = std::make_unique<platform::text_output>();
        out->drain = append;
        out->context = &written;
        const finder::search_pattern pattern = finder::bytes_pattern(c.pattern);
        finder::line_scan lines = finder::start_line_scan(c.mode, pattern, *out);
        place_scan(lines, c.where);
        test_support::memory_source source;
        for (const auto& piece : c.pieces) source.file += piece;
        if (c.source == again::shrunk) source.file.resize(2);
        source.broken = c.source == again::broken;
        finder::text_source from = c.source == again::pipe ? source.pipe() : source.seekable();

        finder::long_line line;
        ASSERT_TRUE(finder::make_long_line(line, c.pattern.size(), c.source != again::pipe, 1u << 20));
        finder::start_long_line(lines, line, 0);
        scan_result result = scan_result::ok;
        std::vector<std::string> pieces = c.pieces;  // their CRs are dropped in place
        for (std::size_t i = 0; i < pieces.size() && result == scan_result::ok; ++i)
            result = finder::take_long_line_piece(lines, line, pieces[i].data(), pieces[i].data() + pieces[i].size(),
                                                  from);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(line.cut, c.cut);
        if (result == scan_result::ok) finder::finish_long_line(lines, line, c.at_end_of_text || line.cut);
        finder::scan_lines(lines, c.next_line.data(), c.next_line.data() + c.next_line.size(), false);
        (void)platform::flush(*out);  // into a string: nothing to fail
        EXPECT_EQ(written, c.out);
    }
}

}  // namespace
