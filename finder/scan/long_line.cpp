#include "finder/scan/long_line.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "finder/scan/match_printer.h"
#include "finder/scan/memory_or_none.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

std::string_view view(const char* from, const char* end) { return {from, static_cast<std::size_t>(end - from)}; }

// Under 64 KiB, the size from which glibc's free gives memory back to the
// system: a short run then neither grows the heap for it nor trims it at the end.
constexpr std::size_t reread_piece = 32 * 1024;

// Each whole 8-byte word is mixed into the hash as one: a cycle or two a byte.
void add_to_digest(content_digest& digest, std::string_view bytes) {
    for (char byte : bytes) {
        digest.word = digest.word << 8 | static_cast<unsigned char>(byte);
        if (++digest.size % 8 != 0) continue;
        digest.hash = (digest.hash ^ digest.word) * 0x9e3779b97f4a7c15u;
        digest.hash ^= digest.hash >> 29;
    }
}

bool same_digest(const content_digest& a, const content_digest& b) {
    return a.hash == b.hash && a.size == b.size && a.word == b.word;
}

// A piece read again holds no line feed or Ctrl-Z: the line scanned had none.
bool holds_no_line_end(const char* bytes, std::ptrdiff_t got) {
    auto size = static_cast<std::size_t>(got);
    return std::memchr(bytes, memo_text::line_feed, size) == nullptr &&
           memo_text::text_end(bytes, bytes + size) == bytes + size;
}

// Where the line so far is read again: the source over its raw bytes
// [from, to), or, for a line from a pipe, the temporary file over its content.
struct read_back {
    text_source source;
    std::uint64_t from, to;
};

read_back from_source(const long_line& line, text_source source) { return {source, line.start, line.taken}; }

read_back from_spill(long_line& line) {
    return {{nullptr, &line.spill, platform::read_temp_file_at, line.spilled}, 0, line.spilled};
}

// Reads the next piece of the line again, whole: its size, fewer where the
// file now ends, or -1 on a failed read.
std::ptrdiff_t read_again(const read_back& back, std::uint64_t at, char* into) {
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(reread_piece, back.to - at));
    std::size_t have = 0;
    while (have < want) {
        std::ptrdiff_t got = back.source.read_at(back.source.context, at + have, into + have, want - have);
        if (got < 0) return -1;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return static_cast<std::ptrdiff_t>(have);
}

bool came_whole(const read_back& back, std::uint64_t at, std::ptrdiff_t got) {
    return static_cast<std::uint64_t>(got) == std::min<std::uint64_t>(reread_piece, back.to - at);
}

// Reads the last byte of the line so far again: 1, 0 where the file has
// shrunk since and no longer reaches it, or -1 on a failed read.
std::ptrdiff_t read_last_again(const read_back& back) {
    if (back.to - back.from <= reread_piece) return 1;  // the first piece read again reached it
    char last;
    return back.source.read_at(back.source.context, back.to - 1, &last, 1);
}

// Whether `content`, at content offset `at` of the line, holds the bytes
// of the window where the two overlap: the search kept the window at
// `window_at`, and a hit across the cut is written only as it was found.
bool agrees_with_window(const long_line& line, std::uint64_t window_at, std::uint64_t at, std::string_view content) {
    std::uint64_t from = std::max(at, window_at);
    std::uint64_t to = std::min<std::uint64_t>(at + content.size(), window_at + line.window.size());
    if (from >= to) return true;
    auto size = static_cast<std::size_t>(to - from);
    return content.substr(static_cast<std::size_t>(from - at), size) ==
           std::string_view(line.window).substr(static_cast<std::size_t>(from - window_at), size);
}

// Writes the content of the line's raw bytes so far, read again, the first
// `got` of them already in `bytes`. Every piece must come whole, with no line
// end in it, and the whole must be the content scanned: a file that changes
// while the line is written leaves a line that cannot be taken back. The
// window's bytes are checked before they are written, so a change in the
// hit itself writes nothing of it.
scan_result print_again(const long_line& line, const read_back& back, platform::text_output& out, char* bytes,
                        std::ptrdiff_t got, std::uint64_t window_at) {
    content_digest written;
    for (std::uint64_t at = back.from;;) {
        if (!holds_no_line_end(bytes, got)) return scan_result::read_error;
        std::string_view content = view(bytes, memo_text::drop_every_carriage_return(bytes, bytes + got));
        if (!agrees_with_window(line, window_at, written.size, content)) return scan_result::read_error;
        add_to_digest(written, content);
        platform::put_bytes(out, content);
        at += static_cast<std::uint64_t>(got);
        if (at >= back.to) return same_digest(written, line.scanned) ? scan_result::ok : scan_result::read_error;
        got = read_again(back, at, bytes);
        if (got < 0 || !came_whole(back, at, got)) return scan_result::read_error;
    }
}

// The search found the pattern: the line is printed from its start, and the
// rest of it as it comes. When the file no longer reaches the line so far,
// the text ends before the line, and nothing of it is written; a temporary
// file that comes back short has failed.
scan_result start_printing(line_scan& lines, long_line& line, text_source source, std::string_view piece) {
    bool spilled = line.spilled > 0;
    bool again = spilled || (source.read_at != nullptr && line.taken > line.start);
    read_back back = spilled ? from_spill(line) : from_source(line, source);
    std::ptrdiff_t got = 0;
    if (again) {
        got = read_again(back, back.from, line.reread.get());
        std::ptrdiff_t last = got < 0 ? -1 : read_last_again(back);
        if (got < 0 || last < 0) return scan_result::read_error;
        if (!came_whole(back, back.from, got) || last == 0) {
            if (spilled) return scan_result::temp_file_failed;
            line.cut = true;
            return scan_result::ok;
        }
    }
    if (lines.mode == scan_mode::string) {
        print_stamp(lines.out, current_title(lines));
    } else {
        title_matched(lines);
    }
    if (again) {
        // The window ends where `piece` starts: the content before it.
        std::uint64_t window_at = line.content - piece.size() - line.window.size();
        if (scan_result printed = print_again(line, back, lines.out, line.reread.get(), got, window_at);
            printed != scan_result::ok)
            return printed;
    } else {
        platform::put_bytes(lines.out, line.held);
    }
    platform::put_bytes(lines.out, piece);
    line.role = long_line_role::print;
    line.held.clear();
    line.spilled = 0;
    line.window.clear();
    return scan_result::ok;
}

// Whether the pattern occurs in the content so far, ending in `piece`.
bool found_in(const line_scan& lines, long_line& line, std::string_view piece) {
    std::size_t size = lines.pattern.bytes.size();
    if (size == 0) return !piece.empty();
    // Across the cut: the window and as much of the piece as can reach back.
    line.across.assign(line.window);
    line.across.append(piece.substr(0, size - 1));
    if (find_pattern(lines.pattern, line.across.data(), line.across.data() + line.across.size()) != nullptr)
        return true;
    return find_pattern(lines.pattern, piece.data(), piece.data() + piece.size()) != nullptr;
}

void keep_window(const line_scan& lines, long_line& line, std::string_view piece) {
    if (lines.pattern.bytes.empty()) return;
    std::size_t keep = lines.pattern.bytes.size() - 1;
    if (piece.size() >= keep) {
        line.window.assign(piece.substr(piece.size() - keep));
    } else {
        line.window.append(piece);
        line.window.erase(0, line.window.size() - std::min(keep, line.window.size()));
    }
}

// More of a line from a pipe to the temporary file, digested as the line
// read again from a file is.
bool spill_more(long_line& line, std::string_view content) {
    if (!line.spill.write_at(line.spilled, content.data(), content.size())) return false;
    add_to_digest(line.scanned, content);
    line.spilled += content.size();
    return true;
}

// A line from a source that cannot go back: in memory while it fits what
// is kept, then all of it so far in the temporary file.
scan_result keep_content(long_line& line, std::string_view piece) {
    if (line.spilled == 0) {
        if (line.held.size() + piece.size() <= line.kept) {
            line.held.append(piece);  // within the capacity reserved
            return scan_result::ok;
        }
        if (!line.spill.open() || !spill_more(line, line.held)) return scan_result::temp_file_failed;
        line.held.clear();
    }
    return spill_more(line, piece) ? scan_result::ok : scan_result::temp_file_failed;
}

scan_result search_piece(line_scan& lines, long_line& line, std::string_view piece, text_source source) {
    if (lines.pattern.finds_nothing) return scan_result::ok;
    if (found_in(lines, line, piece)) return start_printing(lines, line, source, piece);
    keep_window(lines, line, piece);
    if (source.read_at == nullptr) return keep_content(line, piece);
    add_to_digest(line.scanned, piece);
    return scan_result::ok;
}

// What a long line needs of itself, where it stands (the table in long_line.h).
long_line_role role_at(scan_mode mode, line_place place) {
    if (mode == scan_mode::string) return place == line_place::title ? long_line_role::stamp : long_line_role::search;
    switch (place) {
        case line_place::title: return long_line_role::search;
        case line_place::in_printed_record: return long_line_role::print;
        case line_place::in_record: break;
    }
    return long_line_role::skip;
}

}  // namespace

bool make_long_line(long_line& line, std::size_t pattern_size, bool can_read_again, std::size_t kept) {
    line.kept = kept;
    return made_or_none([&] {
        // The window holds pattern size - 1 bytes, and a short piece more while it moves on.
        line.window.reserve(2 * pattern_size);
        line.across.reserve(2 * pattern_size);
        // A line from a pipe is read again too, from the temporary file.
        line.reread.reset(new char[reread_piece]);
        if (!can_read_again) line.held.reserve(kept);
    });
}

void clear_long_line(long_line& line) {
    line.active = line.cut = false;
    line.role = long_line_role::skip;
    line.start = line.taken = 0;
    line.content = line.stamp_size = 0;
    line.scanned = {};
    line.window.clear();
    line.across.clear();
    line.held.clear();
    line.spilled = 0;
}

void start_long_line(line_scan& lines, long_line& line, std::uint64_t offset) {
    clear_long_line(line);
    line.active = true;
    line.start = line.taken = offset;
    line.role = role_at(lines.mode, next_line_place(lines));
}

scan_result take_long_line_piece(line_scan& lines, long_line& line, char* from, char* end, text_source source) {
    // The piece is taken before the search: a hit prints the line read again up to here.
    std::string_view piece = view(from, memo_text::drop_every_carriage_return(from, end));
    line.content += piece.size();
    switch (line.role) {
        case long_line_role::skip: break;
        case long_line_role::print: platform::put_bytes(lines.out, piece); break;
        case long_line_role::stamp: {
            std::size_t more = std::min(piece.size(), memo_text::date_stamp_width - line.stamp_size);
            std::copy_n(piece.data(), more, line.stamp + line.stamp_size);
            line.stamp_size += more;
            break;
        }
        case long_line_role::search: {
            scan_result searched = scan_result::ok;
            // The window may want more memory than there is.
            if (!made_or_none([&] { searched = search_piece(lines, line, piece, source); }))
                return scan_result::out_of_memory;
            if (searched != scan_result::ok) return searched;
        }
    }
    line.taken += static_cast<std::uint64_t>(end - from);
    return scan_result::ok;
}

void finish_long_line(line_scan& lines, long_line& line, bool at_end_of_text) {
    if (line.content == 0 && at_end_of_text) {
        // nothing: no line
    } else if (line.content == 0 || line.role == long_line_role::stamp) {
        // An empty line, or a title whose first 13 bytes are all that counts:
        // the line scan takes them as the line they stand for.
        char text[memo_text::date_stamp_width + 1];
        std::copy_n(line.stamp, line.stamp_size, text);
        text[line.stamp_size] = memo_text::line_feed;
        scan_lines(lines, text, text + line.stamp_size + 1, false);
    } else if (line.role == long_line_role::print) {
        platform::put_line_end(lines.out);
    } else if (line.role == long_line_role::search && lines.mode == scan_mode::title) {
        title_passed(lines);
    }
    clear_long_line(line);
}

}  // namespace finder
