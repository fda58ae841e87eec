// A line too long for the block buffer is taken piece by piece as it is
// read, and only what may still be printed is kept. What the scan needs of
// it depends on where it stands:
//
//   title mode, in a matching record   print   written as it comes
//   title mode, in another record      skip    nothing kept
//   string mode, a title               stamp   its first 13 bytes, the title
//   a title in title mode, or a line   search  searched with the last
//   of a record in string mode                 pattern-size - 1 bytes of the
//                                              piece before; on a hit it is
//                                              printed from its start and
//                                              then as it comes
//
// A line being searched is printed from its start by reading it again from
// its offset, so nothing of it is kept; only a source that cannot go back (a
// pipe) has the line kept until the search ends.
#pragma once

#include <cstdint>
#include <string>

#include "finder/scan/line_scan.h"
#include "finder/scan/scan_types.h"
#include "memo_text/memo_format.h"

namespace finder {

enum class long_line_role { skip, print, stamp, search };

struct long_line {
    bool active = false;
    long_line_role role = long_line_role::skip;
    std::uint64_t start = 0;     // the offset of its first byte in the source
    std::uint64_t taken = 0;     // the offset after its bytes taken so far
    std::size_t content = 0;     // bytes of content so far; CRs are never content
    std::string window;          // search: the last content bytes, pattern size - 1 at most
    std::string held;            // search, from a source that cannot go back: the content so far
    std::size_t stamp_size = 0;  // stamp: the title so far
    bool cut = false;            // read again, it ended early: the file shrank, and the text ends
    char stamp[memo_text::date_stamp_width] = {};
};

// Starts the line whose first byte is at `offset`, in the scan's state.
void start_long_line(line_scan& s, long_line& l, std::uint64_t offset);

// Takes the next raw bytes [from, end) of the line: no line feed, no Ctrl-Z
// among them. Their CRs are dropped in place. False when the line cannot be
// held or read again; `cut` when reading it again found the file shorter.
bool take_long_line_piece(line_scan& s, long_line& l, char* from, char* end, text_source source);

// The line has ended, at its line feed or at the end of the text: brings
// the record state past it. At the end of the text a line that was only CRs
// is no line at all.
void finish_long_line(line_scan& s, long_line& l, bool at_end_of_text);

}  // namespace finder
