// Block-wide search for the pattern, for the bytes the reading rules act on
// and for line feeds, many bytes at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace finder {

struct pattern_forms;

// A pattern made ready for block search: two of its bytes that are rare in
// memo text, at their offsets, act as a filter before a full compare.
struct prepared_pattern {
    std::string_view bytes;
    std::size_t rare_offset;    // the rarest byte
    std::size_t second_offset;  // the next rarest, at another offset
    // A typed pattern with characters that have other codes (pattern_forms.h):
    // it is found in any mix of their forms. Null: the pattern is its bytes.
    const pattern_forms* forms = nullptr;
    bool finds_nothing = false;  // no line can hold it (search_pattern.h): it occurs nowhere
};

prepared_pattern prepare_pattern(std::string_view pattern);

// First occurrence of the whole pattern in [from, end), or nullptr.
// The empty pattern occurs at `from`; one that finds nothing, nowhere.
const char* find_pattern(const prepared_pattern& pattern, const char* from, const char* end);

// First byte in [from, end) that the reading rules act on, or nullptr: a
// Ctrl-Z, or a CR that no line feed follows (a CR in the last byte counts).
const char* find_special_byte(const char* from, const char* end);

// Both searches above in one pass over raw bytes, for a pattern of at least
// one byte and no CR or line feed, or one that finds nothing: the first hit
// unless a special byte comes first.
struct hit_or_special {
    const char* hit;        // the first hit, starting before clean_end; nullptr when there is none there
    const char* clean_end;  // [from, clean_end) holds no special byte; without a hit, the first one, or `end`
};

hit_or_special find_pattern_or_special(const prepared_pattern& pattern, const char* from, const char* end);

// The first empty line at or after a line start, and whether every line
// before it ended in CR LF (those are written as they stand).
struct empty_line {
    const char* start;  // a line feed alone, or after one CR; `end` when there is none
    bool all_cr_lf;
};

// Searches [from, end), which starts a line and ends in a line feed.
empty_line find_empty_line(const char* from, const char* end);

// The last line feed in [from, end), or nullptr: the scan looks back with it
// from a point to the start of its line.
const char* find_last_line_feed(const char* from, const char* end);

}  // namespace finder
