// Block-wide search for the pattern and for the bytes the reading rules
// act on, many bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace finder {

// A pattern made ready for block search: two of its bytes that are rare in
// memo text, at their offsets, act as a filter before a full compare.
struct prepared_pattern {
    std::string_view bytes;
    std::size_t rare_offset;    // the rarest byte
    std::size_t second_offset;  // the next rarest, at another offset
    bool single_filter;         // the rarest byte is rare enough alone
};

prepared_pattern prepare_pattern(std::string_view pattern);

// First occurrence of the whole pattern in [from, end), or nullptr.
// The empty pattern occurs at `from`.
const char* find_pattern(const prepared_pattern& pattern, const char* from, const char* end);

// First byte in [from, end) that the reading rules act on, or nullptr: a
// Ctrl-Z, or a CR that no line feed follows (a CR in the last byte counts).
const char* find_special_byte(const char* from, const char* end);

// The start of the first empty line at or after the line start `from`: a
// line feed alone, or after one CR. `end` when there is none; [from, end)
// ends in a line feed. `all_cr_lf` tells whether every line before it ended
// in CR LF.
const char* find_empty_line(const char* from, const char* end, bool& all_cr_lf);

// Where a search of raw bytes stopped: at the first occurrence of the
// pattern, or at the first byte the reading rules act on, whichever comes
// first; both null when [from, end) has neither. Bytes before either stop are
// free of special bytes; the bytes of a hit itself are not checked.
struct search_stop {
    const char* hit;
    const char* special;
};

// The two searches in one pass over memory. The pattern must not be empty.
search_stop find_pattern_or_special(const prepared_pattern& pattern, const char* from, const char* end);

}  // namespace finder
