// A pattern converted from typed text finds a line that holds any code page
// 932 form of each of its characters, in any mix (memo_text/cp932_forms.h).
// Every form is two bytes, so such a pattern is still a fixed-length string
// of bytes, only with some byte pairs allowed two or three values; the match
// stays a byte substring, with no regard for where characters start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "finder/search/forms_automaton.h"
#include "finder/search/pattern_search.h"
#include "memo_text/cp932_forms.h"

namespace finder {

// A character of the pattern that has other codes. Eight bytes: a typed
// pattern may have tens of thousands, and a command line's argument is far
// shorter than 4 GiB (the automaton's states count as far).
struct form_unit {
    std::uint32_t offset;  // of its first byte in the pattern
    std::uint16_t group;   // in memo_text::cp932_form_groups
};

// Two bytes at fixed offsets that the block search tests each start by
// before the full compare, each with the values it may take: one for a byte
// of a character with one code, else the lead bytes (or second bytes) of
// the character's forms. The two rarest are chosen, as for any pattern.
// A third, the rarest byte of one value elsewhere, keeps the starts that
// pass few where the pattern's characters with other codes are common.
struct forms_filter {
    std::size_t first_offset = 0, second_offset = 0;
    std::size_t first_count = 1, second_count = 1;  // 1 to 3 values each
    std::array<char, 3> first{}, second{};          // the last value repeats past the count
    bool has_third = false;
    std::size_t third_offset = 0;
    char third = 0;
};

// What the search for every form needs, made once for a run and read by
// every thread: the filter, and the automaton (forms_automaton.h) that the
// search falls back on when the filter passes too many starts.
struct pattern_forms {
    std::vector<form_unit> units;  // in the order of the pattern; empty: it is its bytes
    forms_filter filter;
    forms_automaton automaton;
};

// The pattern read as code page 932 from its first byte (a lead byte at its
// end is a byte of its own). No unit when no character has another code.
pattern_forms forms_of_pattern(std::string_view pattern);

// The filter for a pattern with `units`.
forms_filter choose_forms_filter(std::string_view pattern, std::span<const form_unit> units);

// The pattern made ready for a search of every form; as
// prepare_pattern(pattern) where there are no units.
prepared_pattern prepare_pattern(std::string_view pattern, const pattern_forms& forms);

}  // namespace finder
