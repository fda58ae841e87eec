/*
 * Checks the exact bytes a record scan writes, in title and string mode, by sending one table of
 * short texts through many ways of reading them. Each row is first held against the scan model,
 * then scanned serially with varied blocks, reads and inputs, and a second test cuts the same rows
 * into stretches for the parallel scan. However the text is cut up, the output must stay the same.
 * Lines about as long as a block or far longer, and an input whose first read fails, have tests of
 * their own.
 */
#include "finder/scan/record_scan.h"

#include <gtest/gtest.h>
#include <string>

#include "tests/support/capture.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/scan_model.h"

namespace {

using finder::scan_mode;
using namespace std::string_literals;
using test_support::kenpo_kinenbi;

struct fixture {
    const char* name;
    scan_mode mode;
    std::string pattern;
    // Held as std::string, not as a C string, because one row has a NUL inside a line and must
    // keep the bytes after it.
    std::string text;
    std::string expected;           // exact bytes written
    // The one row that sets this has a Ctrl-Z in its text, so its scan must still end in ok.
    bool read_fails_after = false;  // the read after the text fails
};

// These 13 bytes are all that string mode searches or writes of a title line: "Thu" in the header
// is not found, and " (" is not either, since its second byte would be the 14th.
const std::string stamp = "# 1990/05/03 ";
const std::string header = stamp + "(Thu) ---------------------------------------";
// Lengths just around 127, and twice 127. Lines this long must come out whole, and an "xy" lying
// at offsets 126 and 127 must still be found.
const std::string line126(126, 'x'), line127(127, 'x'), line128(128, 'x'), line254(254, 'x');

// Title mode writes each record whose first line holds the pattern; string mode writes each
// matching line after its record's title and a space. Line ends come out as CR LF, and other CRs
// are dropped before matching, so "a\rb" matches "ab". Empty lines part the records: those before
// the first write nothing, and the three after a written record write one.
const fixture fixtures[] = {
    {"lf_only_reads_like_cr_lf", scan_mode::title, "b", "a\nb\n\nb\nc\n", "b\r\nc\r\n"},
    {"cr_lf", scan_mode::title, "b", "a\r\nb\r\n\r\nb\r\nc\r\n", "b\r\nc\r\n"},
    {"title_mode_tests_only_titles", scan_mode::title, "b", "a\nb\n", ""},
    {"matching_record_then_empty_line", scan_mode::title, "a", "a\nx\n\nb\n", "a\r\nx\r\n\r\n"},
    {"several_empty_lines_write_one", scan_mode::title, "a", "\n\na\n\n\n\na\n\n\n", "a\r\n\r\na\r\n\r\n"},
    {"last_record_without_empty_line", scan_mode::title, "a", "b\n\na\nz", "a\r\nz\r\n"},
    {"cr_inside_line_is_dropped", scan_mode::string, "ab", "#\na\rb\n", "# ab\r\n"},
    {"cr_only_line_is_empty", scan_mode::title, "t", "t\n\r\nu\n", "t\r\n\r\n"},
    {"crs_before_line_feed", scan_mode::title, "t", "t\r\r\nu\r\r\n\r\r\n", "t\r\nu\r\n\r\n"},
    {"lone_cr_at_end", scan_mode::title, "t", "t\r", "t\r\n"},
    {"cr_after_last_line_is_nothing", scan_mode::title, "t", "t\n\r", "t\r\n"},
    {"crs_after_last_line_are_nothing", scan_mode::title, "", "t\n" + std::string(40, '\r'), "t\r\n"},
    {"crs_then_ctrl_z_are_nothing", scan_mode::title, "", "t\n" + std::string(40, '\r') + "\x1a", "t\r\n"},
    {"line_of_crs_is_empty", scan_mode::title, "", "t\n" + std::string(40, '\r') + "\nu", "t\r\n\r\nu\r\n"},
    {"ctrl_z_ends_the_text", scan_mode::string, "a",
     "#\na\n\x1a"
     "a\n",
     "# a\r\n"},
    {"ctrl_z_mid_line", scan_mode::string, "ab",
     "#\nab\x1a"
     "cd\nab\n",
     "# ab\r\n"},
    {"ctrl_z_first", scan_mode::title, "",
     "\x1a"
     "a\n",
     ""},
    // The Ctrl-Z in an unfinished line ends the text before the failing read.
    {"ctrl_z_in_unfinished_line_then_read_error", scan_mode::string, "a", "t\nab\x1a", "t ab\r\n", true},
    {"no_empty_lines_is_one_record", scan_mode::string, "x", "t\nx\ny x\n", "t x\r\nt y x\r\n"},
    {"empty_text", scan_mode::title, "", "", ""},
    {"empty_pattern_title_mode", scan_mode::title, "", "\n\na\nb\n\n\nc", "a\r\nb\r\n\r\nc\r\n"},
    {"empty_pattern_string_mode", scan_mode::string, "", "ab\nc\n\nd\n", "ab ab\r\nab c\r\nd d\r\n"},
    {"string_title_cut_to_stamp", scan_mode::string, "Thu", header + "\r\n:\r\n", ""},
    {"string_hit_in_stamp", scan_mode::string, "05/03", header + "\r\n:\r\n", stamp + " " + stamp + "\r\n"},
    {"string_hit_in_note", scan_mode::string, "memo", header + "\r\n:memo\r\n", stamp + " :memo\r\n"},
    {"string_title_across_stamp_end", scan_mode::string, " (", header + "\n", ""},
    {"line_126", scan_mode::title, "#", "#\n" + line126 + "\n#\n", "#\r\n" + line126 + "\r\n#\r\n"},
    {"line_127_keeps_record_whole", scan_mode::title, "#", "#\n" + line127 + "\n#\n", "#\r\n" + line127 + "\r\n#\r\n"},
    {"line_128", scan_mode::string, "#", "t\n" + line128 + "#\n", "t " + line128 + "#\r\n"},
    {"line_254_match_across_old_cut", scan_mode::string, "xy", "t\n" + line126 + "xy" + line126 + "\n",
     "t " + line126 + "xy" + line126 + "\r\n"},
    {"line_254_then_title", scan_mode::string, "z", "t\n" + line254 + "\nz\n", "t z\r\n"},
    {"nul_is_an_ordinary_byte", scan_mode::string, "b", "t\na\0b\n"s, "t a\0b\r\n"s},
    {"shift_jis_pattern", scan_mode::string, "\x93\xfa", stamp + "\n:" + kenpo_kinenbi + "\n",
     stamp + " :" + kenpo_kinenbi + "\r\n"},
    {"one_byte_inside_double_byte", scan_mode::string, "@", "t\n:\x96\x40\n", "t :\x96\x40\r\n"},
    {"pattern_with_cr_never_matches", scan_mode::string, "a\r", "t\na\r\n", ""},
    {"pattern_with_lf_never_matches", scan_mode::title, "a\nb", "a\nb\n", ""},
};

// Every fixture at every read size, with the usual block and with blocks so
// small that long lines are taken piece by piece, from a file and a pipe.
TEST(record_scan_test, fixtures_at_every_read_and_block_size) {
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        // The model is checked against the fixture too, so it can serve as an oracle.
        ASSERT_EQ(test_support::scan_model(f.mode, f.pattern, f.text), f.expected);
        // Blocks of 16 and 64 are shorter than the 126-byte lines, and 16 is also shorter than the
        // runs of 40 CRs, which mean an empty line or nothing depending on what follows them.
        // Reads of 1 byte part CR from LF and split double-byte characters. This makes 42 scans of
        // each row.
        for (std::size_t block : {std::size_t{16}, std::size_t{64}, finder::scan_options{}.block_size})
            for (bool seekable : {true, false})
                for (std::size_t piece : {1u, 2u, 3u, 7u, 127u, 4096u, 1u << 20}) {
                    // Without never_parallel a seekable input might go to the parallel scan, which
                    // has its own test below.
                    test_support::scan_setup setup{
                        .reader = {.piece_size = piece, .seekable = seekable, .fail_after_text = f.read_fails_after},
                        .options = {.block_size = block, .parallel_from = test_support::never_parallel}};
                    auto got = test_support::scan_bytes(f.mode, f.pattern, f.text, setup);
                    ASSERT_EQ(got.result, finder::scan_result::ok);
                    ASSERT_EQ(got.out, f.expected)
                        << "piece " << piece << ", block " << block << (seekable ? ", seekable" : ", a pipe");
                }
    }
}

// The fixtures again through the parallel scan, cut into stretches of a few
// bytes, with one thread and with several; from memory, and from a file
// read by offset through the system's own file input.
TEST(record_scan_test, fixtures_in_parallel_stretches) {
    for (const fixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        // A stretch size of 1 asks for a cut between any two bytes, even inside a CR LF; 64 leaves
        // the shorter texts in one piece. With 3 threads, stretches may finish out of order, yet
        // the output must follow the text.
        for (bool through_file : {false, true})
            for (std::uint64_t stretch : {1u, 2u, 3u, 5u, 64u})
                for (unsigned threads : {1u, 3u}) {
                    // No failing read is set up here, so the row with read_fails_after tests only
                    // its Ctrl-Z.
                    test_support::scan_setup setup{.reader = {.piece_size = 7, .through_file = through_file},
                                                   .options = {.block_size = 64,
                                                               .parallel_from = test_support::always_parallel,
                                                               .stretch_size = stretch,
                                                               .threads = threads}};
                    auto got = test_support::scan_bytes(f.mode, f.pattern, f.text, setup);
                    ASSERT_EQ(got.result, finder::scan_result::ok);
                    ASSERT_EQ(got.out, f.expected)
                        << "stretch " << stretch << ", threads " << threads << (through_file ? ", from a file" : "");
                }
    }
}

TEST(record_scan_test, very_long_lines_are_held_whole) {
    const std::size_t block = finder::scan_options{}.block_size;
    // A line of exactly one block leaves no room for its line end, and one a byte shorter has room
    // for the CR but not the LF.
    for (std::size_t size : {block - 1, block, std::size_t{3'000'000}}) {
        SCOPED_TRACE(size);
        std::string line(size, 'y');
        // The single Q makes "yQy" match once, in the middle, so the first half of the line must
        // be kept until the match is known.
        line[size / 2] = 'Q';
        std::string text = "t\r\n" + line + "\r\n\r\nt\r\n";
        auto got = test_support::scan_bytes(scan_mode::string, "yQy", text, 65536);
        EXPECT_EQ(got.out, "t " + line + "\r\n");
        got = test_support::scan_bytes(scan_mode::title, "t", text, 65536);
        // Both records are titled "t" and the text already has CR LF ends and single empty lines,
        // so title mode gives back the input unchanged.
        EXPECT_EQ(got.out, "t\r\n" + line + "\r\n\r\nt\r\n");
    }
}

// A negative count reports failure; the context goes unused, which is why the test can pass
// nullptr.
std::ptrdiff_t failing_read(void*, char*, std::size_t) { return -1; }

// With no byte ever read, the result must differ from that of the empty_text row, which is ok with
// no output.
TEST(record_scan_test, read_error_is_reported) {
    std::string ignored;
    auto out = test_support::string_output(ignored);
    auto result = finder::scan_records(scan_mode::title, finder::bytes_pattern("a"), {failing_read, nullptr}, *out);
    EXPECT_EQ(result, finder::scan_result::read_error);
}

}  // namespace
