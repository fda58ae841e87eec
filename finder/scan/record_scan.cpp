// Big files that can be read from any offset go to the parallel scan; the
// rest, pipes among them, to the one-thread scan.
#include "finder/scan/record_scan.h"

#include <algorithm>

#include "finder/scan/block_scan.h"
#include "finder/scan/line_buffer.h"
#include "finder/scan/parallel_scan.h"

namespace finder {

namespace {

// A file smaller than half a block is read into a buffer twice its size: a
// small allocation instead of a block mapped and unmapped for a few KiB, and
// still room enough that a last line without a line feed is never taken for
// a long one. A file that grows meanwhile is still read until a read brings
// nothing, in pieces of that size.
scan_options sized_for(text_source source, scan_options options) {
    if (source.read_at != nullptr && source.size < options.block_size / 2)
        options.block_size = 2 * static_cast<std::size_t>(source.size) + smallest_block;
    return options;
}

}  // namespace

scan_result scan_records(scan_mode mode, const search_pattern& pattern, text_source source, platform::text_output& out,
                         scan_options options) {
    if (scans_in_parallel(source, options)) return scan_records_in_parallel(mode, pattern, source, out, options);
    return scan_records_alone(mode, pattern, source, out, sized_for(source, options));
}

}  // namespace finder
