// The record scan on one thread, block by block through a line buffer.
#pragma once

#include <string_view>

#include "finder/scan/line_buffer.h"
#include "finder/scan/scan_mode.h"
#include "finder/scan/scan_types.h"
#include "platform/text_output.h"

namespace finder {

// The record scan in a buffer the caller keeps: a thread that scans one
// stretch after another makes its buffer once.
scan_result scan_records_in(line_buffer& b, scan_mode mode, std::string_view pattern, text_source source,
                            platform::text_output& out);

// The same in a buffer of its own, of the block size the options give.
scan_result scan_records_alone(scan_mode mode, std::string_view pattern, text_source source,
                               platform::text_output& out, const scan_options& options);

}  // namespace finder
