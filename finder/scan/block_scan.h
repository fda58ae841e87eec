// The record scan on one thread, block by block through a line buffer.
#pragma once

#include "finder/scan/line_buffer.h"
#include "finder/scan/long_line.h"
#include "finder/scan/scan_mode.h"
#include "finder/scan/scan_types.h"
#include "finder/search/search_pattern.h"
#include "platform/text_output.h"

namespace finder {

// All the memory a scan uses, made before it starts: a thread that scans
// one stretch after another makes it once.
struct scan_memory {
    line_buffer buffer;
    long_line long_one;
};

// Memory for scans of `pattern_size` bytes from sources like `source`, in
// blocks of the size the options give; false when there is none.
[[nodiscard]] bool make_scan_memory(scan_memory& memory, std::size_t pattern_size, text_source source,
                                    const scan_options& options);

// Scans `source` in `memory`, which it first makes new: nothing a scan
// before it left there, finished or dropped, carries over.
scan_result scan_records_in(scan_memory& memory, scan_mode mode, const search_pattern& pattern, text_source source,
                            platform::text_output& out);

// The same in memory of its own.
scan_result scan_records_alone(scan_mode mode, const search_pattern& pattern, text_source source,
                               platform::text_output& out, const scan_options& options);

}  // namespace finder
