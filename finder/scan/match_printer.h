// How the finder writes what it found: a string-mode hit after its stamp, or
// the lines of a matching record as they stand.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "memo_text/memo_format.h"
#include "platform/text_output.h"

namespace finder {

// What goes before a string-mode hit: the record's title (its stamp) and a
// blank. A line too long to hold is written after it as it comes.
inline void print_stamp(platform::text_output& out, std::string_view title) {
    platform::put_bytes(out, title);
    platform::put_bytes(out, " ");
}

// A copy of a line of a few dozen bytes, inline: in pieces of 16 bytes, the
// last one ending where the line ends, or for a shorter line two pieces that
// overlap. No byte is read or written outside the two ranges.
inline void copy_line(char* to, const char* from, std::size_t size) {
    auto copy_pair = [&](auto piece) {
        std::memcpy(to, from, sizeof piece);
        std::memcpy(&piece, from + size - sizeof piece, sizeof piece);
        std::memcpy(to + size - sizeof piece, &piece, sizeof piece);
    };
    if (size >= 16) {
        struct piece16 {
            char bytes[16];
        };
        for (std::size_t at = 0; at + 16 < size; at += 16) std::memcpy(to + at, from + at, 16);
        piece16 last;
        std::memcpy(&last, from + size - 16, 16);
        std::memcpy(to + size - 16, &last, 16);
    } else if (size >= 8) {
        copy_pair(std::uint64_t{});
    } else if (size >= 4) {
        copy_pair(std::uint32_t{});
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// The stamp's bytes at `to`: a whole one, as nearly every stamp is, copied
// as a constant size.
inline char* copy_stamp(char* to, std::string_view title) {
    if (title.size() == memo_text::date_stamp_width)
        std::memcpy(to, title.data(), memo_text::date_stamp_width);
    else
        std::memcpy(to, title.data(), title.size());
    return to + title.size();
}

// A line end at `to`; returns what follows it.
inline char* put_cr_lf(char* to) {
    to[0] = '\r';
    to[1] = '\n';
    return to + 2;
}

// "%s %s\n": the stamp, the line and its line end. Inline: with the empty
// pattern it runs for every line, so where the buffer has room the hit goes
// in with one check.
inline void print_string_hit(platform::text_output& out, std::string_view title, std::string_view line) {
    std::size_t size = title.size() + line.size() + 3;
    if (size >= platform::output_buffer_size - out.used) {
        print_stamp(out, title);
        platform::put_bytes(out, line);
        return platform::put_line_end(out);
    }
    char* to = copy_stamp(out.buffer + out.used, title);
    *to++ = ' ';
    copy_line(to, line.data(), line.size());
    put_cr_lf(to + line.size());
    out.used += size;
}

// One line of a matching record and its line end.
inline void print_line(platform::text_output& out, std::string_view line) {
    platform::put_bytes(out, line);
    platform::put_line_end(out);
}

// Complete lines [from, stop) of a matching record, each ending in a line
// feed; `all_cr_lf` says every one ends in CR LF, so they go out in one piece.
void print_lines(platform::text_output& out, const char* from, const char* stop, bool all_cr_lf);

}  // namespace finder
