// Lines are not taken one by one: the block is searched for the pattern as a
// whole, and the record state (title, match flag) is brought up to each hit
// by looking back from it to the nearest empty line, never further back than
// the previous hit. So no byte is looked at twice, and a block without hits
// costs one search and one short look back from its end.
#include "finder/scan/line_scan.h"

#include <algorithm>
#include <cstring>

#include "finder/scan/match_printer.h"
#include "finder/search/pattern_forms.h"
#include "memo_text/memo_format.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

using memo_text::date_stamp_width;
using memo_text::line_content;
using memo_text::line_feed;

const char* line_end(const char* from, const char* end) {
    return static_cast<const char*>(std::memchr(from, line_feed, static_cast<std::size_t>(end - from)));
}

// Start of the line holding `at`, not before `floor`. A hit at the start of
// the line after the last one (every line, for the empty pattern) needs no search.
const char* line_start(const char* floor, const char* at) {
    if (at == floor) return floor;
    const char* lf = find_last_line_feed(floor, at);
    return lf ? lf + 1 : floor;
}

void save_title(record_state& state, std::string_view line) {
    state.in_record = true;
    state.title_size = std::min(line.size(), date_stamp_width);
    std::memcpy(state.title, line.data(), state.title_size);
}

// Brings the state from line boundary `from` to line boundary `to` over lines
// that hold no hit: only the last empty line among them, and the title after it, matter.
void pass_lines(line_scan& s, const char* from, const char* to) {
    for (const char* stop = to; stop > from;) {
        const char* begin = line_start(from, stop - 1);
        if (line_content(begin, stop - 1).empty()) {
            s.state.in_record = stop != to;
            if (s.state.in_record) save_title(s.state, line_content(stop, line_end(stop, to)));
            return;
        }
        if (begin == from && !s.state.in_record) save_title(s.state, line_content(begin, stop - 1));
        stop = begin;
    }
}

void end_record(line_scan& s) {
    if (s.state.printing) platform::put_line_end(s.out);
    s.state = record_state{};
}

// Title mode, inside a matching record: writes its lines [from, stop) and,
// where the record ends here, its empty line. Lines that already end in
// CR LF are written as they stand, in one piece.
const char* print_record(line_scan& s, const char* from, const char* stop, const char* end, bool all_cr_lf) {
    print_lines(s.out, from, stop, all_cr_lf);
    if (stop == end) return end;
    end_record(s);
    return line_end(stop, end) + 1;
}

// One line holding a hit at `hit` (for the empty pattern, at its start).
void handle_hit_line(line_scan& s, const char* begin, const char* hit, const char* stop) {
    std::string_view line = line_content(begin, stop);
    if (line.empty()) return end_record(s);
    bool is_title = !s.state.in_record;
    if (s.mode == scan_mode::title) {
        if (is_title) {
            title_matched(s);
            print_line(s.out, line);
        }
        return;
    }
    if (is_title) {
        save_title(s.state, line);
        // A title is searched only in its date stamp.
        if (static_cast<std::size_t>(hit - begin) + s.pattern.bytes.size() > s.state.title_size) return;
        line = {s.state.title, s.state.title_size};
    }
    print_string_hit(s.out, {s.state.title, s.state.title_size}, line);
}

// The first hit at or after `from`, or nullptr.
const char* find_hit(const line_scan& s, const char* from, const char* end) {
    return s.pattern_can_match ? find_pattern(s.pattern, from, end) : nullptr;
}

// The lines [from, end), free of special bytes: records printed, hits handled.
void scan_clean_lines(line_scan& s, const char* from, const char* end) {
    while (from < end) {
        if (s.state.printing) {
            empty_line stop = find_empty_line(from, end);
            from = print_record(s, from, stop.start, end, stop.all_cr_lf);
            continue;
        }
        const char* hit = find_hit(s, from, end);
        if (hit == nullptr) return pass_lines(s, from, end);
        const char* begin = line_start(from, hit);
        const char* stop = line_end(hit, end);
        pass_lines(s, from, begin);
        handle_hit_line(s, begin, hit, stop);
        from = stop + 1;
    }
}

}  // namespace

line_scan start_line_scan(scan_mode mode, std::string_view pattern, platform::text_output& out,
                          const pattern_forms* forms, std::uint64_t* forms_state) {
    bool can_match = pattern.find_first_of("\r\n") == std::string_view::npos;
    prepared_pattern prepared = forms != nullptr ? prepare_pattern(pattern, *forms, forms_state)
                                                 : prepare_pattern(pattern);
    return {mode, prepared, can_match, out, {}};
}

line_place next_line_place(const line_scan& s) {
    if (!s.state.in_record) return line_place::title;
    return s.state.printing ? line_place::in_printed_record : line_place::in_record;
}

std::string_view current_title(const line_scan& s) { return {s.state.title, s.state.title_size}; }

void title_matched(line_scan& s) { s.state.in_record = s.state.printing = true; }

void title_passed(line_scan& s) { s.state.in_record = true; }

// Raw bytes are looked at once for their first special byte; the lines before
// the one holding it are clean, and are scanned as such.
const char* scan_lines(line_scan& s, const char* from, const char* end, bool raw) {
    const char* special = raw ? find_special_byte(from, end) : nullptr;
    const char* dirty = special != nullptr ? line_start(from, special) : end;
    scan_clean_lines(s, from, dirty);
    return special != nullptr ? dirty : nullptr;
}

}  // namespace finder
