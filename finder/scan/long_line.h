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
// its offset, so nothing of it is kept. A source that cannot go back (a
// pipe) has the line kept until the search ends: in memory up to a bound,
// and past it in a temporary file, from which it is read again the same
// way. The memory for the search and for reading again is made with the
// scan's, before the scan starts; the temporary file when a line first
// needs it, and it is the scan's failure when it cannot be made or written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "finder/scan/line_scan.h"
#include "finder/scan/scan_types.h"
#include "memo_text/memo_format.h"
#include "platform/temp_file.h"

namespace finder {

enum class long_line_role { skip, print, stamp, search };

// A digest of content bytes, the same however they are cut into pieces: it
// tells the line read again from the one that was scanned.
struct content_digest {
    std::uint64_t hash = 0;
    std::uint64_t size = 0;
    std::uint64_t word = 0;  // the bytes of an unfinished 8-byte word
};

struct long_line {
    bool active = false;
    long_line_role role = long_line_role::skip;
    std::uint64_t start = 0;     // the offset of its first byte in the source
    std::uint64_t taken = 0;     // the offset after its bytes taken so far
    std::size_t content = 0;     // bytes of content so far; CRs are never content
    std::size_t stamp_size = 0;  // stamp: the title so far
    bool cut = false;            // the file no longer reaches the line so far: the text ends before it
    char stamp[memo_text::date_stamp_width] = {};
    content_digest scanned;  // search, in a source read again: the content taken so far
    // Made once for the whole scan, kept from line to line:
    std::string window;         // search: the last content bytes, pattern size - 1 at most
    std::string across;         // search: the window and the start of the next piece
    std::string held;           // search, from a source that cannot go back: the content so far
    std::uint64_t spilled = 0;  // the same, once it outgrew `kept`: the content so far is in `spill`
    std::size_t kept = 0;       // the most of `held`
    platform::temp_file spill;
    std::unique_ptr<char[]> reread;  // a line read again to be printed, a piece at a time
};

// The memory a scan's long lines need, for a pattern of `pattern_size`
// bytes, keeping up to `kept` bytes of a line from a source that cannot go
// back; false when there is none.
[[nodiscard]] bool make_long_line(long_line& line, std::size_t pattern_size, bool can_read_again, std::size_t kept);

// The line's state back to none, its memory kept for the next.
void clear_long_line(long_line& line);

// Starts the line whose first byte is at `offset`, in the scan's state.
void start_long_line(line_scan& lines, long_line& line, std::uint64_t offset);

// Takes the next raw bytes [from, end) of the line: no line feed, no Ctrl-Z
// among them. Their CRs are dropped in place. A line from a pipe that
// outgrows what is kept goes to the temporary file; one that cannot is a
// failed temporary file. One read again to be written must be the line
// that was scanned, the same length, with no line feed or Ctrl-Z before its
// end and the same content; one that comes up short, differs or fails is a
// failed read, since what was written of it cannot be taken back (a line
// feed is found before it is written). `cut` when the file no longer
// reaches it at all.
scan_result take_long_line_piece(line_scan& lines, long_line& line, char* from, char* end, text_source source);

// The line has ended, at its line feed or at the end of the text: brings
// the record state past it. At the end of the text a line that was only CRs
// is no line at all.
void finish_long_line(line_scan& lines, long_line& line, bool at_end_of_text);

}  // namespace finder
