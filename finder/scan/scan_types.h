// What every part of the scan shares: where the text comes from, how the
// scan is tuned, and how it ended.
#pragma once

#include <cstddef>
#include <cstdint>

namespace finder {

// Fills up to `capacity` bytes; returns how many, 0 at the end, < 0 on error.
using read_fn = std::ptrdiff_t (*)(void* context, char* into, std::size_t capacity);

// The same from an offset of the source, leaving its position alone.
using read_at_fn = std::ptrdiff_t (*)(void* context, std::uint64_t offset, char* into, std::size_t capacity);

struct text_source {
    read_fn read;
    void* context;
    read_at_fn read_at = nullptr;  // null: the source cannot go back (a pipe)
    std::uint64_t size = 0;        // with read_at: the bytes there are to read
};

// Tests make these small, so that every path runs on tiny texts.
struct scan_options {
    // 256 KiB: a block and the page-cache bytes it is copied from fit in
    // half of a 1 MiB L2 (on the 256 MiB memo, one thread, 512 KiB was 2%
    // faster on a quiet machine and 9% slower on a busy one).
    std::size_t block_size = 256 * 1024;
    // A source that can be read from any offset, of at least this many
    // bytes, is cut into stretches that several threads scan at once.
    std::uint64_t parallel_from = 8u << 20;
    std::uint64_t stretch_size = 0;  // 0: from the size, a few stretches for each thread
    unsigned threads = 0;            // 0: from the processor, capped
    // How many once a stretch shows the output dense; 0: as many as `threads`
    // where that is set, otherwise from the processor, capped.
    unsigned dense_threads = 0;
    // What a stretch may keep of its output until its turn to write comes.
    std::size_t held_output = 2u << 20;
    // What a line that is searched keeps in memory where the source cannot
    // be read again; past it, all of the line goes to a temporary file.
    std::size_t kept_line = 1u << 20;
};

// temp_file_failed: a line too long to keep could not go to a temporary file.
// (clang-format 14 takes the attribute for a braced initialiser)
// clang-format off
enum class [[nodiscard]] scan_result { ok, read_error, out_of_memory, output_failed, temp_file_failed };
// clang-format on

}  // namespace finder
