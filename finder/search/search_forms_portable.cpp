// The portable forms search: the filter's first byte is found with memchr
// for each value it may take, and the nearest of those starts is tested next.
// Each value is looked for only up to a reach that doubles while none of
// them is found before it: a value the text never holds would otherwise
// send memchr to the end of the range on every call, and a block of many
// hits would cost its size once for each of them.
#include <algorithm>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::kernel_parts {

namespace {

constexpr std::ptrdiff_t first_reach = 512;

}  // namespace

pair_result find_forms_pair_portable(const prepared_pattern& p, const char* from, const char* last) {
    const forms_filter& f = p.forms->filter;
    const char* first_begin = from + f.first_offset;
    const char* first_end = last + f.first_offset + 1;
    // Every value's next start before `reach`, or null where it has none before it.
    const char* reach = first_begin;
    const char* next[3] = {};
    auto second_passes = [&](char b) {
        return std::find(f.second.begin(), f.second.begin() + f.second_count, b) != f.second.begin() + f.second_count;
    };
    std::size_t misses = 0;
    for (;;) {
        std::size_t k = f.first_count;  // the value found nearest; the values differ, so no two at one byte
        for (std::size_t i = 0; i < f.first_count; ++i)
            if (next[i] != nullptr && (k == f.first_count || next[i] < next[k])) k = i;
        if (k == f.first_count) {
            if (reach >= first_end) return {nullptr, nullptr};
            const char* grown = reach + std::min(first_end - reach, std::max(first_reach, reach - first_begin));
            for (std::size_t i = 0; i < f.first_count; ++i) next[i] = next_byte(reach, grown, f.first[i]);
            reach = grown;
            continue;
        }
        const char* s = next[k] - f.first_offset;
        next[k] = next_byte(next[k] + 1, reach, f.first[k]);
        if (!second_passes(s[f.second_offset]) || (f.has_third && s[f.third_offset] != f.third)) continue;
        if (any_form_at(p, s)) return {s, nullptr};
        if (forms_compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, s + 1};
    }
}

}  // namespace finder::kernel_parts
