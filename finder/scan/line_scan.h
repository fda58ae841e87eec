// The record scan over lines already in memory: the state that a scan carries
// from block to block, and the walk over one block's complete lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finder/search/pattern_search.h"
#include "finder/search/search_pattern.h"
#include "finder/scan/scan_mode.h"
#include "memo_text/memo_format.h"
#include "platform/text_output.h"

namespace finder {

struct record_state {
    bool in_record = false;  // false: the next non-empty line is a title
    bool printing = false;   // title mode: the current record matched
    std::size_t title_size = 0;
    char title[memo_text::date_stamp_width] = {};
};

struct line_scan {
    scan_mode mode;
    prepared_pattern pattern;
    platform::text_output& out;
    record_state state;
};

// The scan keeps views into `pattern`, which outlives it.
line_scan start_line_scan(scan_mode mode, const search_pattern& pattern, platform::text_output& out);
line_scan start_line_scan(scan_mode mode, const search_pattern&& pattern, platform::text_output& out) = delete;

// Handles the complete lines [from, end), each ending in a line feed. Raw
// bytes have not been through the reading rules: the scan then stops at the
// first line that holds a Ctrl-Z or a lone CR and returns its start, for the
// caller to clean and scan again. Clean bytes hold no Ctrl-Z and no CR but
// one just before a line feed. Returns nullptr when every line was handled.
const char* scan_lines(line_scan& s, const char* from, const char* end, bool raw);

}  // namespace finder
