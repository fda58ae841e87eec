// The text is read in big blocks into a line buffer; the complete lines of
// each go to the line scan, and the unfinished last line is carried to the
// front for the next read. Real memos seldom hold a Ctrl-Z or a CR that is
// not part of a CR LF, so a block is scanned as read, and only from the
// first line that holds one are the reading rules applied. A CR before a
// line feed stays; it is never part of a line's content.
#include "finder/record_scan.h"

#include "finder/line_buffer.h"
#include "finder/line_scan.h"

namespace finder {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

// The complete lines as read; returns where the first line that needs the
// reading rules starts, or `none`.
std::size_t scan_clean_lines(line_scan& s, line_buffer& b) {
    // At the end there are no complete lines left, only the last one to finish.
    if (b.at_end) return 0;
    const char* base = b.bytes.get();
    const char* dirty = scan_lines(s, base, base + b.lines_end, true);
    if (dirty != nullptr) return static_cast<std::size_t>(dirty - base);
    return tail_ends_text(b) ? b.lines_end : none;
}

void clean_and_rescan(line_scan& s, line_buffer& b, std::size_t dirty) {
    std::size_t clean_end = clean_from(b, dirty);
    scan_lines(s, b.bytes.get() + dirty, b.bytes.get() + clean_end, false);
}

}  // namespace

scan_result scan_records(scan_mode mode, std::string_view pattern, text_source source,
                         platform::text_output& out) {
    line_scan s = start_line_scan(mode, pattern, out);
    line_buffer b;
    if (!make_line_buffer(b)) return scan_result::out_of_memory;
    while (!b.at_end) {
        switch (fill(b, source)) {
            case fill_result::read_error: return scan_result::read_error;
            case fill_result::out_of_memory: return scan_result::out_of_memory;
            case fill_result::filled: break;
        }
        if (std::size_t dirty = scan_clean_lines(s, b); dirty != none) clean_and_rescan(s, b, dirty);
        carry_tail(b);
    }
    return scan_result::end_of_text;
}

}  // namespace finder
