// The portable forms search: the filter's first byte is found with memchr
// for each value it may take, and the nearest of those starts is tested next.
#include <algorithm>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::kernel_parts {

pair_result find_forms_pair_portable(const prepared_pattern& p, const char* from, const char* last) {
    const forms_filter& f = p.forms->filter;
    const char* first_end = last + f.first_offset + 1;
    const char* next[3] = {};
    for (std::size_t k = 0; k < f.first_count; ++k) next[k] = next_byte(from + f.first_offset, first_end, f.first[k]);
    auto second_passes = [&](char b) {
        return std::find(f.second.begin(), f.second.begin() + f.second_count, b) != f.second.begin() + f.second_count;
    };
    std::size_t misses = 0;
    for (;;) {
        std::size_t k = f.first_count;  // the value found nearest; the values differ, so no two at one byte
        for (std::size_t i = 0; i < f.first_count; ++i)
            if (next[i] != nullptr && (k == f.first_count || next[i] < next[k])) k = i;
        if (k == f.first_count) return {nullptr, nullptr};
        const char* s = next[k] - f.first_offset;
        next[k] = next_byte(next[k] + 1, first_end, f.first[k]);
        if (!second_passes(s[f.second_offset]) || (f.has_third && s[f.third_offset] != f.third)) continue;
        if (any_form_at(p, s)) return {s, nullptr};
        if (forms_compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, s + 1};
    }
}

}  // namespace finder::kernel_parts
