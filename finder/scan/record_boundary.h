// Where records begin in a source that can be read from any offset: the
// points where a scan may start afresh, for the parallel scan.
#pragma once

#include <cstdint>

#include "finder/scan/scan_types.h"

namespace finder {

struct record_boundary {
    enum kind { found, end_of_text, none, read_error } what;
    std::uint64_t at;  // found: just past the empty line; end_of_text: the Ctrl-Z
};

// The point just past the first empty line (a line of nothing but CRs)
// that starts at or after `from` (> 0) and before `limit`: a scan started
// there is in the state the scan of the whole text has there. A Ctrl-Z
// before it ends the text instead. `source.size` bounds the reading.
record_boundary find_record_boundary(text_source source, std::uint64_t from, std::uint64_t limit);

}  // namespace finder
