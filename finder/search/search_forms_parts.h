// What every search variant shares for a pattern of every form: the full
// compare, the portable filter, the linear fallback. For the kernel files only.
#pragma once

#include <cstring>

#include "finder/search/pattern_forms.h"
#include "finder/search/search_kernel_parts.h"

namespace finder::kernel_parts {

// The bytes between units, mostly a few: a call to memcmp would cost more.
inline bool same_bytes(const char* a, const char* b, std::size_t size) {
    if (size > 16) return std::memcmp(a, b, size) == 0;
    for (std::size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Whether the pattern, with each unit in any of its forms, starts at `start`.
inline bool any_form_at(const prepared_pattern& p, const char* start) {
    std::size_t at = 0;
    for (const form_unit& unit : p.forms->units) {
        const std::size_t offset = unit.offset;  // widened once, so that the reads below add no step
        if (!same_bytes(start + at, p.bytes.data() + at, offset - at)) return false;
        auto lead = static_cast<unsigned char>(start[offset]);
        auto second = static_cast<unsigned char>(start[offset + 1]);
        if (memo_text::cp932_form_group_of(lead, second) != unit.group) return false;
        at = offset + 2;
    }
    return same_bytes(start + at, p.bytes.data() + at, p.bytes.size() - at);
}

// The cost guard for the forms filter: a compare of every form costs more
// than a plain compare that fails at once, so starts that pass the filter
// densely (a line of one character in mixed codes) hand over to the linear
// search early, however short the pattern.
inline bool forms_compares_too_costly(std::size_t misses, std::size_t pattern_size, std::ptrdiff_t advanced) {
    return compares_too_costly(misses, pattern_size + 32, advanced);
}

// Tests starts [from, last] with the forms filter, jumping with memchr from
// one first filter byte to the next, for each of its values.
pair_result find_forms_pair_portable(const prepared_pattern& p, const char* from, const char* last);

// First occurrence of any form in [from, end), in time linear in the bytes
// and the pattern (the pattern's automaton, forms_automaton.h).
const char* find_any_form_linear(const prepared_pattern& p, const char* from, const char* end);

// The search's contract on top of a forms filter over starts [from, last];
// a pattern with units is at least two bytes.
template <pair_finder Pair>
const char* find_any_form_with(const prepared_pattern& p, const char* from, const char* end) {
    if (static_cast<std::size_t>(end - from) < p.bytes.size()) return nullptr;
    pair_result found = Pair(p, from, end - p.bytes.size());
    return found.gave_up != nullptr ? find_any_form_linear(p, found.gave_up, end) : found.hit;
}

}  // namespace finder::kernel_parts
