// The record scan on arbitrary bytes and patterns, in both modes and at
// several read sizes, against the line-by-line model: wrong answers count as
// failures, not only crashes.
//
// Input layout: byte 0 picks the mode, the read size, the block size and
// whether the source can be read again; byte 1 the pattern length; then the
// pattern, then the text. Small blocks take long lines piece by piece; the
// top bit of byte 0 and of byte 1 choose the parallel scan and its stretches.
// Bit 3 of byte 1 makes the file change under the scan: its size at open
// is off, and one positioned read finds it ending early.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/support/capture.h"
#include "tests/support/scan_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    auto mode = (data[0] & 1) ? finder::scan_mode::title : finder::scan_mode::string;
    const std::size_t piece_sizes[] = {1, 3, 64, 127, 128, 4096, 65536, 1 << 20};
    std::size_t piece = piece_sizes[(data[0] >> 1) & 7];
    std::size_t pattern_size = std::min<std::size_t>(data[1] % 16, size - 2);
    std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::string_view pattern = bytes.substr(0, pattern_size);
    std::string_view text = bytes.substr(pattern_size);
    const std::size_t block_sizes[] = {16, 37, 256, 256 * 1024};
    test_support::scan_setup setup{piece, block_sizes[(data[0] >> 4) & 3], (data[0] & 0x40) == 0};
    // The top bit: the parallel scan, in stretches of 1 to 16 bytes.
    if ((data[0] & 0x80) != 0) {
        setup.seekable = setup.parallel = true;
        setup.stretch_size = 1u + (data[1] >> 4);
        setup.threads = 3;
        setup.held_output = (data[0] & 0x20) != 0 ? 0 : 64;
    }
    if ((data[1] & 0x08) != 0 && setup.seekable && !text.empty()) {
        std::size_t cut = (std::size_t{data[0]} * 131 + data[1]) % text.size();
        setup.recorded_size = (data[1] & 0x04) != 0 ? cut : text.size() + cut;
        setup.early_end_at = cut;
        auto got = test_support::scan_bytes(mode, pattern, text, setup);
        if (got.result != finder::scan_result::ok) std::abort();
        auto after = test_support::record_boundaries(text);
        auto later = std::upper_bound(after.begin(), after.end(), cut);
        std::size_t to = later < after.end() && later + 1 < after.end() ? later[1] : text.size();
        if (!test_support::is_output_of_a_prefix(got.out, mode, pattern, text, test_support::line_start(text, cut),
                                                 setup.parallel ? to : cut, !setup.parallel))
            std::abort();
        return 0;
    }
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    if (got.result != finder::scan_result::ok) std::abort();
    if (got.out != test_support::scan_model(mode, pattern, text)) std::abort();
    return 0;
}
