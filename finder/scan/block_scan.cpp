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

struct block_scan {
    line_scan lines;
    line_buffer& buffer;
    long_line& long_one;
    text_source source;
};

// The complete lines as read; returns where the first line that needs the
// reading rules starts, or `none`.
std::size_t scan_clean_lines(line_scan& lines, line_buffer& buffer) {
    // At the end there are no complete lines left, only the last one to finish.
    if (buffer.at_end) return 0;
    const char* base = buffer.bytes;
    const char* dirty = scan_lines(lines, base, base + buffer.lines_end, true);
    if (dirty != nullptr) return static_cast<std::size_t>(dirty - base);
    return tail_ends_text(buffer) ? buffer.lines_end : none;
}

void clean_and_rescan(line_scan& lines, line_buffer& buffer, std::size_t dirty) {
    std::size_t clean_end = clean_from(buffer, dirty);
    scan_lines(lines, buffer.bytes + dirty, buffer.bytes + clean_end, false);
}

// The long line's next piece at the buffer's front: up to its line feed, or
// to a Ctrl-Z, which also ends the text, or the whole buffer.
struct front_piece {
    std::size_t size;
    bool line_ends;
    bool text_ends;
};

front_piece long_line_front(const line_buffer& buffer) {
    const char* base = buffer.bytes;
    const auto* lf = static_cast<const char*>(std::memchr(base, memo_text::line_feed, buffer.filled));
    const char* stop = lf != nullptr ? lf : base + buffer.filled;
    const char* text_end = memo_text::text_end(base, stop);
    if (text_end != stop) return {static_cast<std::size_t>(text_end - base), true, true};
    return {static_cast<std::size_t>(stop - base), lf != nullptr, buffer.at_end};
}

// Takes the piece onto the long line and finishes the line where it or the
// text ends; the text also ends where the file no longer reaches the line.
// What follows the piece stays for the line scan.
scan_result take_front(block_scan& scan, front_piece piece) {
    line_buffer& buffer = scan.buffer;
    char* base = buffer.bytes;
    if (scan_result taken = take_long_line_piece(scan.lines, scan.long_one, base, base + piece.size, scan.source);
        taken != scan_result::ok)
        return taken;
    bool text_ends = piece.text_ends || scan.long_one.cut;
    if (piece.line_ends || text_ends) finish_long_line(scan.lines, scan.long_one, text_ends);
    if (text_ends) {
        end_text(buffer);
    } else {
        drop_front(buffer, piece.line_ends ? piece.size + 1 : piece.size);
    }
    return scan_result::ok;
}

// The unfinished line is too long to carry: it goes on piece by piece.
scan_result start_long_line_from_tail(block_scan& scan) {
    start_long_line(scan.lines, scan.long_one, scan.buffer.offset);
    return take_front(scan, {scan.buffer.filled, false, false});
}

// One read and everything it makes ready.
scan_result step(block_scan& scan) {
    line_buffer& buffer = scan.buffer;
    if (fill(buffer, scan.source) == fill_result::read_error) return scan_result::read_error;
    if (scan.long_one.active) {
        if (scan_result taken = take_front(scan, long_line_front(buffer)); taken != scan_result::ok) return taken;
        if (scan.long_one.active) return scan_result::ok;  // the whole read was the long line's
    }
    if (std::size_t dirty = scan_clean_lines(scan.lines, buffer); dirty != none)
        clean_and_rescan(scan.lines, buffer, dirty);
    carry_tail(buffer);
    if (!buffer.at_end && tail_too_long(buffer)) return start_long_line_from_tail(scan);
    return scan_result::ok;
}

// The one place where a scan starts: everything it carries from line to
// line is made new here, whatever a scan before it in the same memory left
// (a stretch's first scan may be dropped inside a long line).
block_scan start_block_scan(scan_memory& memory, scan_mode mode, const search_pattern& pattern, text_source source,
                            platform::text_output& out) {
    reset_line_buffer(memory.buffer);
    clear_long_line(memory.long_one);
    return {start_line_scan(mode, pattern, out), memory.buffer, memory.long_one, source};
}

}  // namespace

bool make_scan_memory(scan_memory& memory, std::size_t pattern_size, text_source source, const scan_options& options) {
    return make_line_buffer(memory.buffer, std::max(options.block_size, smallest_block)) &&
           make_long_line(memory.long_one, pattern_size, source.read_at != nullptr, options.kept_line);
}

scan_result scan_records_in(scan_memory& memory, scan_mode mode, const search_pattern& pattern, text_source source,
                            platform::text_output& out) {
    block_scan scan = start_block_scan(memory, mode, pattern, source, out);
    line_buffer& buffer = memory.buffer;
    for (unsigned blocks = 1; !buffer.at_end; ++blocks) {
        if (scan_result result = step(scan); result != scan_result::ok) return result;
        // A failed write stops the reading: nothing more could be delivered.
        if (out.failed || (blocks % blocks_between_probes == 0 && platform::output_dead(out)))
            return scan_result::output_failed;
    }
    return out.failed ? scan_result::output_failed : scan_result::ok;
}

scan_result scan_records_alone(scan_mode mode, const search_pattern& pattern, text_source source,
                               platform::text_output& out, const scan_options& options) {
    scan_memory memory;
    if (!make_scan_memory(memory, pattern.bytes.size(), source, options)) return scan_result::out_of_memory;
    return scan_records_in(memory, mode, pattern, source, out);
}

}  // namespace finder
