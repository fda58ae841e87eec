#include "finder/scan/long_line.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "finder/scan/match_printer.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

std::string_view view(const char* from, const char* end) { return {from, static_cast<std::size_t>(end - from)}; }

// Every CR goes: the line has no line feed here, and the CR before its line
// feed is not content either.
char* drop_every_cr(char* from, char* end) {
    return std::remove(from, end, memo_text::carriage_return);
}

constexpr std::size_t reread_piece = 64 * 1024;

// Reads the next piece of the line again, whole: its size, fewer where the
// file now ends, or -1 on a failed read.
std::ptrdiff_t read_again(const long_line& l, std::uint64_t at, char* into, text_source source) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(reread_piece, l.taken - at));
    std::size_t have = 0;
    while (have < want) {
        std::ptrdiff_t got = source.read_at(source.context, at + have, into + have, want - have);
        if (got < 0) return -1;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(have);
}

// Reads the last byte of the line so far again: 1, 0 where the file has
// shrunk since and no longer reaches it, or -1 on a failed read.
std::ptrdiff_t read_last_again(const long_line& l, text_source source) {
    if (l.taken - l.start <= reread_piece) return 1;  // the first piece read again reached it
    char last;
    return source.read_at(source.context, l.taken - 1, &last, 1);
}

// Writes the content of the line's raw bytes so far, read again, the first
// `got` of them already in `bytes`. A file that has shrunk since ends the
// line, and the text, where it now ends.
bool print_again(long_line& l, text_source source, platform::text_output& out, char* bytes, std::ptrdiff_t got) {
    for (std::uint64_t at = l.start;;) {
        platform::put_bytes(out, view(bytes, drop_every_cr(bytes, bytes + got)));
        at += static_cast<std::uint64_t>(got);
        if (at >= l.taken) return true;
        got = read_again(l, at, bytes, source);
        if (got < 0) return false;
        if (static_cast<std::uint64_t>(got) < std::min<std::uint64_t>(reread_piece, l.taken - at)) {
            platform::put_bytes(out, view(bytes, drop_every_cr(bytes, bytes + got)));
            l.cut = true;
            return true;
        }
    }
}

// The search found the pattern: the line is printed from its start, and the
// rest of it as it comes. When the file no longer holds the line so far,
// the text ends before the line, and nothing of it is written; only a file
// that shrinks while the line is being written has it written as far as it
// then goes.
bool start_printing(line_scan& s, long_line& l, text_source source, std::string_view piece) {
    std::unique_ptr<char[]> bytes;
    std::ptrdiff_t got = 0;
    if (source.read_at != nullptr && l.taken > l.start) {
        bytes.reset(new (std::nothrow) char[reread_piece]);
        if (bytes == nullptr) return false;
        got = read_again(l, l.start, bytes.get(), source);
        std::ptrdiff_t last = got < 0 ? -1 : read_last_again(l, source);
        if (got < 0 || last < 0) return false;
        if (static_cast<std::uint64_t>(got) < std::min<std::uint64_t>(reread_piece, l.taken - l.start) || last == 0) {
            l.cut = true;
            return true;
        }
    }
    if (s.mode == scan_mode::string) {
        print_stamp(s.out, {s.state.title, s.state.title_size});
    } else {
        s.state.in_record = s.state.printing = true;
    }
    if (bytes != nullptr) {
        if (!print_again(l, source, s.out, bytes.get(), got)) return false;
    } else {
        platform::put_bytes(s.out, l.held);
    }
    if (!l.cut) platform::put_bytes(s.out, piece);
    l.role = long_line_role::print;
    l.held = {};
    l.window = {};
    return true;
}

// Whether the pattern occurs in the content so far, ending in `piece`.
bool found_in(const line_scan& s, const long_line& l, std::string_view piece) {
    std::size_t size = s.pattern.bytes.size();
    if (size == 0) return !piece.empty();
    // Across the cut: the window and as much of the piece as can reach back.
    std::string across = l.window;
    across.append(piece.substr(0, size - 1));
    if (find_pattern(s.pattern, across.data(), across.data() + across.size()) != nullptr) return true;
    return find_pattern(s.pattern, piece.data(), piece.data() + piece.size()) != nullptr;
}

void keep_window(const line_scan& s, long_line& l, std::string_view piece) {
    if (s.pattern.bytes.empty()) return;
    std::size_t keep = s.pattern.bytes.size() - 1;
    if (piece.size() >= keep) {
        l.window.assign(piece.substr(piece.size() - keep));
    } else {
        l.window.append(piece);
        l.window.erase(0, l.window.size() - std::min(keep, l.window.size()));
    }
}

bool search_piece(line_scan& s, long_line& l, std::string_view piece, text_source source) {
    if (!s.pattern_can_match) return true;
    if (found_in(s, l, piece)) return start_printing(s, l, source, piece);
    keep_window(s, l, piece);
    if (source.read_at == nullptr) l.held.append(piece);
    return true;
}

}  // namespace

void start_long_line(line_scan& s, long_line& l, std::uint64_t offset) {
    l = long_line{};
    l.active = true;
    l.start = l.taken = offset;
    if (s.mode == scan_mode::title && s.state.in_record)
        l.role = s.state.printing ? long_line_role::print : long_line_role::skip;
    else if (s.mode == scan_mode::string && !s.state.in_record)
        l.role = long_line_role::stamp;
    else
        l.role = long_line_role::search;
}

bool take_long_line_piece(line_scan& s, long_line& l, char* from, char* end, text_source source) {
    // The piece is taken before the search: a hit prints the line read again up to here.
    std::string_view piece = view(from, drop_every_cr(from, end));
    l.content += piece.size();
    switch (l.role) {
        case long_line_role::skip: break;
        case long_line_role::print: platform::put_bytes(s.out, piece); break;
        case long_line_role::stamp: {
            std::size_t more = std::min(piece.size(), memo_text::date_stamp_width - l.stamp_size);
            std::copy_n(piece.data(), more, l.stamp + l.stamp_size);
            l.stamp_size += more;
            break;
        }
        case long_line_role::search:
            try {
                if (!search_piece(s, l, piece, source)) return false;
            } catch (const std::bad_alloc&) {
                return false;  // a line too long for the memory there is
            } catch (const std::length_error&) {
                return false;
            }
    }
    l.taken += static_cast<std::uint64_t>(end - from);
    return true;
}

void finish_long_line(line_scan& s, long_line& l, bool at_end_of_text) {
    if (l.content == 0 && at_end_of_text) {
        // nothing: no line
    } else if (l.content == 0 || l.role == long_line_role::stamp) {
        // An empty line, or a title whose first 13 bytes are all that counts:
        // the line scan takes them as the line they stand for.
        char line[memo_text::date_stamp_width + 1];
        std::copy_n(l.stamp, l.stamp_size, line);
        line[l.stamp_size] = memo_text::line_feed;
        scan_lines(s, line, line + l.stamp_size + 1, false);
    } else if (l.role == long_line_role::print) {
        platform::put_line_end(s.out);
    } else if (l.role == long_line_role::search && s.mode == scan_mode::title) {
        s.state.in_record = true;  // a title that did not match
    }
    l = long_line{};
}

}  // namespace finder
