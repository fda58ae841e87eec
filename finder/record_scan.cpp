// The text is read in big blocks; the complete lines of each go to the line
// scan, and the unfinished last line is carried to the front for the next
// read. Real memos seldom hold a Ctrl-Z or a CR that is not part of a CR LF,
// so a block is scanned as read, and only from the first line that holds one
// are the reading rules applied: the text cut at the Ctrl-Z, every CR that no
// line feed follows removed. A CR before a line feed stays; it is never part
// of a line's content.
#include "finder/record_scan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "finder/line_scan.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

using memo_text::line_feed;

constexpr std::size_t block_size = 256 * 1024;

// Removes every CR in [from, end) that no line feed follows; returns the new end.
char* drop_lone_carriage_returns(char* from, char* end) {
    char* kept = from;
    for (const char* at = from; at < end; ++at)
        if (*at != memo_text::dropped_byte || (at + 1 < end && at[1] == line_feed)) *kept++ = *at;
    return kept;
}

// Holds the block; grows only when one line does not fit in a quarter of it.
// Allocation failure is a value, not an exception: a line too long for the
// memory there is must end the run through the usage failure, not a crash.
struct block {
    std::unique_ptr<char[]> bytes{new (std::nothrow) char[block_size]};
    std::size_t size = block_size;
};

bool make_room(block& b, std::size_t kept) {
    if (b.size - kept >= b.size / 4) return true;
    if (b.size > PTRDIFF_MAX / 2) return false;
    std::unique_ptr<char[]> bigger{new (std::nothrow) char[b.size * 2]};
    if (bigger == nullptr) return false;
    std::memcpy(bigger.get(), b.bytes.get(), kept);
    b.bytes = std::move(bigger);
    b.size *= 2;
    return true;
}

// The end of the last complete line: just past the last line feed in
// [from, end), or `floor` when there is none; [floor, from) holds none.
char* after_last_line_feed(char* floor, char* from, char* end) {
    auto* lf = static_cast<char*>(memrchr(from, line_feed, static_cast<std::size_t>(end - from)));
    return lf != nullptr ? lf + 1 : floor;
}

char* find_end_of_text(char* from, char* end) {
    return static_cast<char*>(std::memchr(from, memo_text::end_of_text, static_cast<std::size_t>(end - from)));
}

// At the end of the text: the unfinished last line, CRs dropped, gets a line
// feed so it reads like any other; one that was only CRs is no line at all.
char* finish_last_line(char* begin, char* end) {
    end = begin + memo_text::drop_carriage_returns(begin, static_cast<std::size_t>(end - begin));
    if (end > begin) *end++ = line_feed;
    return end;
}

}  // namespace

scan_result scan_records(scan_mode mode, std::string_view pattern, text_source source,
                         platform::text_output& out) {
    line_scan s = start_line_scan(mode, pattern, out);
    block b;
    if (b.bytes == nullptr) return scan_result::out_of_memory;
    // Invariant: bytes [0, kept) are the start of a line not yet ended, with
    // no line feed among them; everything before them has been scanned.
    std::size_t kept = 0;
    for (bool at_end = false; !at_end;) {
        if (!make_room(b, kept)) return scan_result::out_of_memory;
        char* begin = b.bytes.get();
        char* fresh = begin + kept;
        // One byte is kept spare for the line feed that finish_last_line may add.
        std::ptrdiff_t got = source.read(source.context, fresh, b.size - kept - 1);
        if (got < 0) return scan_result::read_error;
        char* filled = fresh + got;
        at_end = got == 0;
        char* lines_end = after_last_line_feed(begin, fresh, filled);
        // Most blocks hold neither a Ctrl-Z nor a lone CR and are scanned as
        // read; from the first line that does, the reading rules are applied.
        char* dirty = at_end ? begin : const_cast<char*>(scan_lines(s, begin, lines_end, true));
        // The unfinished line's older bytes were looked at when they came in.
        char* unseen = std::max(lines_end, fresh);
        if (dirty == nullptr && find_end_of_text(unseen, filled) != nullptr) dirty = lines_end;
        if (dirty != nullptr) {
            if (char* stop = find_end_of_text(dirty, filled)) {
                filled = stop;
                at_end = true;
            }
            lines_end = after_last_line_feed(dirty, dirty, filled);
            if (at_end) lines_end = filled = finish_last_line(lines_end, filled);
            scan_lines(s, dirty, drop_lone_carriage_returns(dirty, lines_end), false);
        }
        kept = static_cast<std::size_t>(filled - lines_end);
        if (lines_end != begin) std::memmove(begin, lines_end, kept);
    }
    return scan_result::end_of_text;
}

}  // namespace finder
