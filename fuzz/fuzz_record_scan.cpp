// The record scan on arbitrary bytes and patterns, in both modes and at
// several read sizes, against the line-by-line model: wrong answers count as
// failures, not only crashes.
//
// Input layout: byte 0 picks the mode, the read size, the block size and
// whether the source can be read again; byte 1 the pattern length; then the
// pattern, then the text. Small blocks take long lines piece by piece; the
// top bit of byte 0 and of byte 1 choose the parallel scan and its stretches.
// Bit 3 of byte 1 is the fault bit: a point in the text is picked from the
// first two bytes, and the file either changes under the scan there (its
// size at open is off, and one positioned read finds it ending early), or
// one positioned read finds nothing (a long line written again may then be
// a failed read), or positioned reads fail from there on (past the first
// Ctrl-Z that must not count), or the byte there changes in place after the
// first read that covers it (at a seam of stretches, in a long line written
// again). The text's length, even or odd, picks the vectors of the walk over
// dense hits: the widest the processor has, or SSE2.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "finder/scan/line_scan.h"
#include "tests/support/capture.h"
#include "tests/support/scan_model.h"

namespace {

// The file changes under the scan at `cut`: the text ends there, or, with
// threads, at a later record boundary.
int changed_file(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                 test_support::scan_setup setup, std::size_t cut, std::size_t size_at_open) {
    setup.faults = {.recorded_size = size_at_open, .early_end_at = cut};
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    if (got.result != finder::scan_result::ok) std::abort();
    auto after = test_support::record_boundaries(text);
    auto later = std::upper_bound(after.begin(), after.end(), cut);
    std::size_t to = later < after.end() && later + 1 < after.end() ? later[1] : text.size();
    if (!test_support::is_output_of_a_prefix(got.out, mode, pattern, text, test_support::line_start(text, cut),
                                             test_support::in_stretches(setup) ? to : cut,
                                             !test_support::in_stretches(setup)))
        std::abort();
    return 0;
}

// One positioned read finds nothing: the text ends there, or a line being
// written again fails the run.
int empty_read(finder::scan_mode mode, std::string_view pattern, std::string_view text, test_support::scan_setup setup,
               std::size_t cut) {
    setup.faults = {.empty_read_number = 1 + cut % 64};
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    if (got.result == finder::scan_result::read_error) return 0;
    if (got.result != finder::scan_result::ok) std::abort();
    if (!test_support::is_output_of_a_prefix(got.out, mode, pattern, text, 0, text.size(), true)) std::abort();
    return 0;
}

// The byte at `cut` changes after the first read of it: the scan gives the
// text before or after, or fails having written a prefix of one of them.
int changed_byte(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                 test_support::scan_setup setup, std::size_t cut) {
    setup.faults = {.change_at = cut, .change_to = "\n\r\x1ax"[cut / 4 % 4]};
    std::string after(text);
    after[cut] = setup.faults.change_to;
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    bool failed = got.result == finder::scan_result::read_error;
    if (!failed && got.result != finder::scan_result::ok) std::abort();
    if (!test_support::is_output_before_or_after(got.out, failed, mode, pattern, text, after)) std::abort();
    return 0;
}

// Positioned reads fail from `cut` on: past the first Ctrl-Z that changes
// nothing; before it the run may fail.
int bad_area(finder::scan_mode mode, std::string_view pattern, std::string_view text, test_support::scan_setup setup,
             std::size_t cut) {
    setup.faults = {.read_error_from = cut};
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    bool past_the_text = cut > std::min(text.find('\x1a'), text.size());
    if (got.result == finder::scan_result::read_error && !past_the_text) return 0;
    if (got.result != finder::scan_result::ok) std::abort();
    if (got.out != test_support::scan_model(mode, pattern, text)) std::abort();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto mode = (data[0] & 1) ? finder::scan_mode::title : finder::scan_mode::string;
    const std::size_t piece_sizes[] = {1, 3, 64, 127, 128, 4096, 65536, 1 << 20};
    std::size_t piece = piece_sizes[(data[0] >> 1) & 7];
    std::size_t pattern_size = std::min<std::size_t>(data[1] % 16, size - 2);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string_view pattern = bytes.substr(0, pattern_size);
    std::string_view text = bytes.substr(pattern_size);
    finder::limit_walk_width(text.size() % 2 == 0 ? finder::walk_width::avx2 : finder::walk_width::sse2);
    const std::size_t block_sizes[] = {16, 37, 256, finder::scan_options{}.block_size};
    std::size_t block = block_sizes[(data[0] >> 4) & 3];
    bool parallel = (data[0] & 0x80) != 0;
    test_support::scan_setup setup{.reader = {.piece_size = piece, .seekable = parallel || (data[0] & 0x40) == 0},
                                   .options = {.block_size = block, .parallel_from = test_support::never_parallel}};
    // The top bit: the parallel scan, in stretches of 1 to 16 bytes.
    if (parallel) {
        setup.options = {
            .block_size = block,
            .parallel_from = test_support::always_parallel,
            .stretch_size = 1u + (data[1] >> 4),
            .threads = (data[1] & 0x02) != 0 ? 6u : 3u,  // six: past four they stop once the output presses
            .dense_threads = 6u,                         // three grow to six once the output is dense
            .held_output = (data[0] & 0x20) != 0 ? 0u : 64u};
    }
    if ((data[1] & 0x08) != 0 && setup.reader.seekable && !text.empty()) {
        std::size_t cut = (std::size_t{data[0]} * 131 + data[1]) % text.size();
        // Bit 2 clear: the file grew after it was opened. Set: one of four faults.
        if ((data[1] & 0x04) == 0) return changed_file(mode, pattern, text, setup, cut, text.size() + cut);
        switch (cut % 4) {
            case 0: return changed_file(mode, pattern, text, setup, cut, cut);
            case 1: return empty_read(mode, pattern, text, setup, cut);
            case 2: return bad_area(mode, pattern, text, setup, cut);
            default: return changed_byte(mode, pattern, text, setup, cut);
        }
    }
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    if (got.result != finder::scan_result::ok) std::abort();
    if (got.out != test_support::scan_model(mode, pattern, text)) std::abort();
    return 0;
}
