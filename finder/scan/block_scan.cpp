// The text is read in blocks into a fixed line buffer; the complete lines of
// each go to the line scan, and the unfinished last line is carried to the
// front for the next read. Real memos seldom hold a Ctrl-Z or a CR that is
// not part of a CR LF, so a block is scanned as read, and only from the
// first line that holds one are the reading rules applied. A CR before a
// line feed stays; it is never part of a line's content. A line that fills
// most of the buffer is taken piece by piece instead (long_line.h), so the
// buffer never grows.
#include "finder/scan/block_scan.h"

#include <algorithm>
#include <cstring>

#include "finder/scan/line_buffer.h"
#include "finder/scan/line_scan.h"
#include "finder/scan/long_line.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// Whether the reader of the output has gone is asked once in this many
// blocks: a run that writes nothing would not notice otherwise.
constexpr unsigned blocks_between_probes = 16;

struct scan {
    line_scan lines;
    line_buffer& buffer;
    long_line long_one;
    text_source source;
};

// The complete lines as read; returns where the first line that needs the
// reading rules starts, or `none`.
std::size_t scan_clean_lines(line_scan& s, line_buffer& b) {
    // At the end there are no complete lines left, only the last one to finish.
    if (b.at_end) return 0;
    const char* base = b.bytes;
    const char* dirty = scan_lines(s, base, base + b.lines_end, true);
    if (dirty != nullptr) return static_cast<std::size_t>(dirty - base);
    return tail_ends_text(b) ? b.lines_end : none;
}

void clean_and_rescan(line_scan& s, line_buffer& b, std::size_t dirty) {
    std::size_t clean_end = clean_from(b, dirty);
    scan_lines(s, b.bytes + dirty, b.bytes + clean_end, false);
}

// The buffer's front goes on the long line: up to its line feed, or to a
// Ctrl-Z, which also ends the text. What follows it stays for the line scan.
bool continue_long_line(scan& t) {
    line_buffer& b = t.buffer;
    char* base = b.bytes;
    auto* stop = static_cast<char*>(std::memchr(base, memo_text::line_feed, b.filled));
    std::size_t piece = stop != nullptr ? static_cast<std::size_t>(stop - base) : b.filled;
    if (auto* z = static_cast<char*>(std::memchr(base, memo_text::ctrl_z, piece))) {
        piece = static_cast<std::size_t>(z - base);
        b.at_end = true;
        stop = z;
    }
    if (!take_long_line_piece(t.lines, t.long_one, base, base + piece, t.source)) return false;
    if (t.long_one.cut) b.at_end = true;  // the file ended under the line: so does the text
    if (stop != nullptr || b.at_end) finish_long_line(t.lines, t.long_one, b.at_end);
    if (b.at_end) {
        b.filled = b.lines_end = 0;
        return true;
    }
    drop_front(b, stop != nullptr ? piece + 1 : b.filled);
    return true;
}

// The unfinished line is too long to carry: it goes on piece by piece.
bool start_long_line_from_tail(scan& t) {
    line_buffer& b = t.buffer;
    start_long_line(t.lines, t.long_one, b.offset);
    if (!take_long_line_piece(t.lines, t.long_one, b.bytes, b.bytes + b.filled, t.source)) return false;
    if (t.long_one.cut) {  // the file ended under the line: so does the text
        finish_long_line(t.lines, t.long_one, true);
        b.at_end = true;
        b.filled = b.lines_end = 0;
        return true;
    }
    drop_front(b, b.filled);
    return true;
}

// One read and everything it makes ready.
scan_result step(scan& t) {
    line_buffer& b = t.buffer;
    if (fill(b, t.source) == fill_result::read_error) return scan_result::read_error;
    if (t.long_one.active && !continue_long_line(t)) return scan_result::out_of_memory;
    if (t.long_one.active) return scan_result::ok;  // the whole read was the long line's
    if (std::size_t dirty = scan_clean_lines(t.lines, b); dirty != none) clean_and_rescan(t.lines, b, dirty);
    carry_tail(b);
    if (!b.at_end && tail_too_long(b) && !start_long_line_from_tail(t)) return scan_result::out_of_memory;
    return scan_result::ok;
}

}  // namespace

scan_result scan_records_in(line_buffer& b, scan_mode mode, std::string_view pattern, text_source source,
                            platform::text_output& out) {
    reset_line_buffer(b);
    scan t{start_line_scan(mode, pattern, out), b, {}, source};
    for (unsigned blocks = 1; !b.at_end; ++blocks) {
        if (scan_result r = step(t); r != scan_result::ok) return r;
        // A failed write stops the reading: nothing more could be delivered.
        if (out.failed || (blocks % blocks_between_probes == 0 && platform::output_dead(out)))
            return scan_result::output_failed;
    }
    return out.failed ? scan_result::output_failed : scan_result::ok;
}

scan_result scan_records_alone(scan_mode mode, std::string_view pattern, text_source source,
                               platform::text_output& out, const scan_options& options) {
    line_buffer b;
    if (!make_line_buffer(b, std::max(options.block_size, smallest_block))) return scan_result::out_of_memory;
    return scan_records_in(b, mode, pattern, source, out);
}

}  // namespace finder
