// What every search variant shares: the look-aheads the loop bounds are
// written from, the cost guard, and the portable searches that also finish
// each vector loop's last bytes. For the kernel files only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "finder/search/pattern_search.h"
#include "memo_text/reading_rules.h"

namespace finder::kernel_parts {

// The lone-CR test reads the byte after each position.
inline constexpr std::ptrdiff_t lone_cr_ahead = 1;
// The empty-line test reads the byte before each line feed and the two after it.
inline constexpr std::ptrdiff_t empty_line_behind = 1;
inline constexpr std::ptrdiff_t empty_line_ahead = 2;

// The first `byte` in [from, end), or nullptr; an empty or reversed range has none.
inline const char* next_byte(const char* from, const char* end, char byte) {
    if (from >= end) return nullptr;
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

inline bool matches_at(const prepared_pattern& p, const char* start) {
    return std::memcmp(start, p.bytes.data(), p.bytes.size()) == 0;
}

// A pair filter's answer over starts [from, last]: the first hit, or where
// it gave up because the full compares were costing too much; both null
// when there is no hit.
struct pair_result {
    const char* hit;
    const char* gave_up;
};

// Whether `misses` full compares that failed, from `advanced` bytes into the
// search, cost more than a few passes over the text: the filter is passing
// too many starts (a long pattern of one repeated byte, say) and the search
// goes on with a linear one. Ordinary text never comes near.
inline bool compares_too_costly(std::size_t misses, std::size_t pattern_size, std::ptrdiff_t advanced) {
    return misses * pattern_size > 4 * static_cast<std::size_t>(advanced) + 8 * pattern_size + 4096;
}

// Tests starts [from, last] with the pair filter, jumping with memchr from
// one rarest byte to the next.
pair_result find_pair_portable(const prepared_pattern& p, const char* from, const char* last);

// First occurrence in [from, end) in time linear in the bytes, whatever they
// are (the Two-Way algorithm); the pattern is at least two bytes.
const char* find_pattern_linear(const prepared_pattern& p, const char* from, const char* end);

const char* find_special_portable(const char* from, const char* end);

// The empty-line search from `at` on, the lines from `from` to `at` having
// been seen with the answer `all_cr_lf` so far. `at` is past `from`.
empty_line find_empty_line_after(const char* from, const char* at, const char* end, bool all_cr_lf);

// From `end` back, eight bytes at a time in a machine word.
const char* find_last_line_feed_portable(const char* from, const char* end);

// From `end` back a byte at a time: the last few bytes of the searches above.
inline const char* last_line_feed_in_bytes(const char* from, const char* end) {
    while (end > from)
        if (*--end == memo_text::line_feed) return end;
    return nullptr;
}

using pair_finder = pair_result (*)(const prepared_pattern&, const char* from, const char* last);

// The pattern search's contract on top of a pair filter over starts [from, last].
template <pair_finder Pair>
const char* find_pattern_with(const prepared_pattern& p, const char* from, const char* end) {
    std::size_t size = p.bytes.size();
    if (size == 0) return from;
    if (static_cast<std::size_t>(end - from) < size) return nullptr;
    if (size == 1) return static_cast<const char*>(std::memchr(from, p.bytes[0], static_cast<std::size_t>(end - from)));
    pair_result found = Pair(p, from, end - size);
    return found.gave_up != nullptr ? find_pattern_linear(p, found.gave_up, end) : found.hit;
}

// How far past a start the one-pass search reads: the lone-CR look-ahead,
// or the rest of the pattern.
inline std::ptrdiff_t one_pass_ahead(const prepared_pattern& p) {
    return std::max(lone_cr_ahead, static_cast<std::ptrdiff_t>(p.bytes.size()) - 1);
}

using range_finder = const char* (*)(const prepared_pattern&, const char* from, const char* end);

// How far past a start the rounds that test the rarest byte alone read: the
// pattern, and the lone-CR look-ahead past the rarest byte.
inline std::ptrdiff_t rarest_ahead(const prepared_pattern& p) {
    return std::max(one_pass_ahead(p), static_cast<std::ptrdiff_t>(p.rare_offset) + lone_cr_ahead);
}

// Whether the rounds since `start` in which the rarest byte showed but the
// filter (the pair's, or the forms') passed nothing, `alarms` of them up to
// `s`, are too many: such a round costs about half a round of the filter more.
inline bool rarest_too_common(std::ptrdiff_t alarms, const char* start, const char* s, std::ptrdiff_t round) {
    return alarms * 4 * round > (s - start) + 16 * round;
}

// Where the one-pass search's rounds that test the rarest byte stop: at the
// first round from `s` on that the filter or a special byte shows something
// in (finder::generic::first_shown_round for the pair filter,
// first_forms_round for the forms filter), where too few bytes are left, or,
// `common`, where the rarest byte has come too often.
struct shown_round {
    const char* at;
    bool common;
};
using round_finder = shown_round (*)(const prepared_pattern&, const char* start, const char* s, const char* end,
                                     std::ptrdiff_t& alarms);
using special_finder = const char* (*)(const char* from, const char* end);

// The one-pass search's answer from two searches: the hit, then the special
// bytes up to it. For the bytes too few for a round, and after the filter
// gave up, where a special byte found first stops the scan of the block.
template <range_finder FindPattern, special_finder FindSpecial>
hit_or_special hit_or_special_in_two(const prepared_pattern& p, const char* from, const char* end) {
    const char* hit = FindPattern(p, from, end);
    // A hit's first byte is no CR; a Ctrl-Z there comes first.
    const char* clean_end = hit != nullptr ? hit + 1 : end;
    const char* special = FindSpecial(from, clean_end);
    return special != nullptr ? hit_or_special{nullptr, special} : hit_or_special{hit, clean_end};
}

}  // namespace finder::kernel_parts
