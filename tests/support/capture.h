// Runs the record scan on bytes in memory, read in pieces of a chosen size,
// and returns what it wrote.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "finder/scan/record_scan.h"
#include "platform/file_input.h"

namespace test_support {

struct captured_scan {
    finder::scan_result result;
    std::string out;
    std::uint64_t positioned_reads = 0;  // by offset, counted as the faults count them
};

// parallel_from for a test's scan: the one-thread scan on any text, or the
// parallel scan on any text. A setup's options start at the first.
inline constexpr std::uint64_t never_parallel = UINT64_MAX;
inline constexpr std::uint64_t always_parallel = 0;

// How the text reaches the scan.
struct reader_setup {
    std::size_t piece_size = 1 << 20;  // the most one read returns
    bool seekable = true;              // the source can be read again from an offset
    bool fail_after_text = false;      // the read after the last byte fails
    // The text written to a file and read through the system's own file
    // input (reads by offset from several threads among them); the piece
    // size and the faults do not apply then.
    bool through_file = false;
    std::atomic<std::uint64_t>* bytes_read = nullptr;  // counts every byte read, when set
};

// A file that goes wrong under the scan; positioned reads are the ones
// each fault acts on.
struct file_faults {
    // A file that changes under the scan. The size it had when opened; the
    // reads go on to the text's end, whatever it says. Then the offset where
    // the file once ended: every positioned read that reaches it stops short
    // there, and the first one from it finds nothing, as if the file had
    // shrunk and grown again.
    std::uint64_t recorded_size = UINT64_MAX;  // UINT64_MAX: the text's size
    std::uint64_t early_end_at = UINT64_MAX;
    bool early_end_stays = false;  // it does not grow again: every positioned read there finds nothing
    // The positioned read with this number (from 1) finds nothing, as the
    // file shrank just then and grew back: a fault at any one read.
    std::uint64_t empty_read_number = 0;
    // A bad area from this offset on: positioned reads stop short before it,
    // and fail from it.
    std::uint64_t read_error_from = UINT64_MAX;
    // A disk that gives the bytes from this offset on only once the scan has
    // written its first bytes: until then every positioned read there waits,
    // except on the thread that read before the offset, whose read lets the
    // others go too. So what the scan writes first is done before those
    // bytes are read, however the threads are scheduled; a text that writes
    // nothing before the offset must not set it.
    std::uint64_t held_from = UINT64_MAX;
    // A byte changed in place while the scan runs: the first read that
    // covers offset `change_at` finds the byte the text holds, every read
    // after it finds `change_to` there.
    std::uint64_t change_at = UINT64_MAX;
    char change_to = 0;
};

// How the scan is run on the text: on one thread unless the options say otherwise.
struct scan_setup {
    reader_setup reader{};
    finder::scan_options options{.parallel_from = never_parallel};
    file_faults faults{};
    platform::gone_fn output_gone = nullptr;  // the output's probe for a departed reader
    // A full disk: a write that would take the output past this many bytes fails, and writes nothing.
    std::uint64_t output_fails_past = UINT64_MAX;
};

// Whether the setup scans in stretches, whatever the text's size: it asks
// for them, and lumsift is built with the parallel scan.
bool in_stretches(const scan_setup& setup);

// A text output whose drained bytes are appended to `into`; flush it before
// reading `into`.
std::unique_ptr<platform::text_output> string_output(std::string& into);

captured_scan scan_bytes(finder::scan_mode mode, const finder::search_pattern& pattern, std::string_view text,
                         const scan_setup& setup);

// The same for raw bytes, which find only themselves.
inline captured_scan scan_bytes(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                                const scan_setup& setup) {
    return scan_bytes(mode, finder::bytes_pattern(pattern), text, setup);
}

inline captured_scan scan_bytes(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                                std::size_t piece_size = 1 << 20) {
    return scan_bytes(mode, pattern, text, scan_setup{.reader = {.piece_size = piece_size}});
}

}  // namespace test_support
