// Where the C++ library has no threads, no file is cut into stretches: the
// one-thread scan takes every source.
#include "finder/scan/block_scan.h"
#include "finder/scan/parallel_scan.h"

namespace finder {

bool scans_in_parallel(text_source, const scan_options&) { return false; }

scan_result scan_records_in_parallel(scan_mode mode, const search_pattern& pattern, text_source source,
                                     platform::text_output& out, const scan_options& options) {
    return scan_records_alone(mode, pattern, source, out, options);
}

}  // namespace finder
