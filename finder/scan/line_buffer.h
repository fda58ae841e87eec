// The block reader's buffer, one allocation of a fixed size read into from
// the source in big pieces. It is cut, front to back, into named parts:
//
//   [0, lines_end)        complete lines, the last ending in a line feed
//   [lines_end, filled)   the unfinished last line: no line feed in it
//   [fresh, filled)       what the last read brought; the unfinished line's
//                         bytes before it were looked at for a Ctrl-Z when
//                         they came
//   [filled, capacity)    room for the next read, never less than one byte,
//                         kept for the line feed that ends the last line
//
// `offset` is where byte 0 stands in the source. Byte 0 stands within the
// first page of the storage: where carrying the unfinished line to the front
// puts it, so that the next read after it begins on a page boundary (the
// kernel copies into a page-aligned buffer several times faster than into
// one a few bytes off).
//
// Only the functions below change the parts; each keeps
// lines_end <= filled <= capacity, which debug builds assert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "finder/scan/scan_types.h"

namespace finder {

struct page_aligned_delete {
    void operator()(char* p) const;
};

struct line_buffer {
    std::unique_ptr<char[], page_aligned_delete> storage;
    char* bytes = nullptr;  // byte 0 of the parts, inside `storage`
    std::size_t capacity = 0;
    std::size_t lines_end = 0;
    std::size_t fresh = 0;
    std::size_t filled = 0;
    std::uint64_t offset = 0;
    bool at_end = false;  // the source has no more bytes, or a Ctrl-Z ended the text
};

// (clang-format 14 takes the attribute for a braced initialiser)
// clang-format off
enum class [[nodiscard]] fill_result { filled, read_error };
// clang-format on

// The smallest buffer the scan works with.
inline constexpr std::size_t smallest_block = 16;

// A buffer of `capacity` bytes; false when there is no memory for it.
[[nodiscard]] bool make_line_buffer(line_buffer& buffer, std::size_t capacity);

// Empties the buffer for a new text.
void reset_line_buffer(line_buffer& buffer);

// Reads once after the unfinished line; sets every part from what came.
fill_result fill(line_buffer& buffer, text_source source);

// Whether the unfinished line has taken up so much of the buffer that it
// must be taken piece by piece.
bool tail_too_long(const line_buffer& buffer);

// Whether the new bytes of the unfinished line hold a Ctrl-Z.
bool tail_ends_text(const line_buffer& buffer);

// Applies the reading rules from line start `dirty` on: the text is cut at
// the first Ctrl-Z, every CR that no line feed follows is dropped, and at the
// end of the text the last line gets its line feed. Returns the end of the
// complete lines, which [dirty, end) now holds clean.
std::size_t clean_from(line_buffer& buffer, std::size_t dirty);

// Moves the unfinished line to the front, for the next fill.
void carry_tail(line_buffer& buffer);

// Drops bytes [0, size), already taken, and finds the parts of the rest anew.
void drop_front(line_buffer& buffer, std::size_t size);

// The text has ended at the buffer's front: nothing in it is left to scan.
void end_text(line_buffer& buffer);

}  // namespace finder
