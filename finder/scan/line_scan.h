// The record scan over lines already in memory: the state that a scan carries
// from block to block, and the walk over one block's complete lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "finder/search/pattern_search.h"
#include "finder/search/search_pattern.h"
#include "finder/scan/scan_mode.h"
#include "memo_text/memo_format.h"
#include "platform/text_output.h"

namespace finder {

// Read and written in line_scan.cpp only, which holds the rules of a record;
// a line handled elsewhere (a long one) moves it by the steps below.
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
    bool dense = false;  // the last lines scanned hit often: they are walked, not searched
};

// The scan keeps views into `pattern`, which outlives it.
line_scan start_line_scan(scan_mode mode, const search_pattern& pattern, platform::text_output& out);
line_scan start_line_scan(scan_mode mode, const search_pattern&& pattern, platform::text_output& out) = delete;

// Where a line that starts now stands: a title, a line of a record whose
// title matched (title mode), or a line of another record.
enum class line_place { title, in_record, in_printed_record };
line_place next_line_place(const line_scan& s);

// The date stamp of the current record's title (string mode).
std::string_view current_title(const line_scan& s);

// Title mode, a title handled as it came: it matched, and its record is
// printed; or it did not, and its record is skipped.
void title_matched(line_scan& s);
void title_passed(line_scan& s);

// Handles the complete lines [from, end), each ending in a line feed. Raw
// bytes have not been through the reading rules: the scan then stops at the
// first line that holds a Ctrl-Z or a lone CR and returns its start, for the
// caller to clean and scan again. Clean bytes hold no Ctrl-Z and no CR but
// one just before a line feed. Returns nullptr when every line was handled.
const char* scan_lines(line_scan& s, const char* from, const char* end, bool raw);

// Where most lines hit, the scan walks them in 64-byte windows, compared
// with the widest vectors the processor has (AVX2 on x86-64 outside Windows,
// else SSE2). Every walk from now on takes at most `widest`, so that the
// tests reach each.
enum class walk_width { sse2, avx2 };
void limit_walk_width(walk_width widest);

}  // namespace finder
