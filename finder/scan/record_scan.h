// The finder's walk over memo text: groups lines into records and writes the
// matches of title mode or string mode. Bytes in, bytes out: the text comes
// from a read function and the matches go to a text output. This is the one
// entry; it picks the one-thread scan or the parallel one.
#pragma once

#include "finder/scan/scan_mode.h"
#include "finder/scan/scan_types.h"
#include "finder/search/search_pattern.h"
#include "platform/text_output.h"

namespace finder {

// Reads the text once and writes what matches, in the order of the text;
// stops as soon as the output has failed. Memory is made before the scan
// starts and stays bounded whatever the line lengths: one block, or on the
// parallel path one block and the output it may hold for each thread. A
// line that is being searched in a source that cannot go back is held until
// it is known whether it is printed: in memory up to `kept_line`, past it in
// a temporary file.
scan_result scan_records(scan_mode mode, const search_pattern& pattern, text_source source, platform::text_output& out,
                         scan_options options = {});

}  // namespace finder
