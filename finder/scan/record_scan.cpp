// Big files that can be read from any offset go to the parallel scan; the
// rest, pipes among them, to the one-thread scan.
#include "finder/scan/record_scan.h"

#include "finder/scan/block_scan.h"
#include "finder/scan/parallel_scan.h"

namespace finder {

scan_result scan_records(scan_mode mode, const search_pattern& pattern, text_source source, platform::text_output& out,
                         scan_options options) {
    if (scans_in_parallel(source, options)) return scan_records_in_parallel(mode, pattern, source, out, options);
    return scan_records_alone(mode, pattern, source, out, options);
}

}  // namespace finder
