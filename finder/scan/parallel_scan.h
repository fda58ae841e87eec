// The record scan of a big file by several threads at once (see the .cpp).
#pragma once

#include "finder/scan/scan_mode.h"
#include "finder/scan/scan_types.h"
#include "finder/search/search_pattern.h"
#include "platform/text_output.h"

namespace finder {

// Whether the parallel scan takes this source: it can be read from any
// offset and is big enough that threads pay.
bool scans_in_parallel(text_source source, const scan_options& options);

scan_result scan_records_in_parallel(scan_mode mode, const search_pattern& pattern, text_source source,
                                     platform::text_output& out, const scan_options& options);

}  // namespace finder
