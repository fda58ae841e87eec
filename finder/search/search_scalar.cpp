// The portable search: plain loops, run on any processor, and the tails of
// the vector variants.
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::kernel_parts {

// Tries starts up to and including `last`: a match comes back in the first field, a place to
// resume in the second, and both are null when no start matches.
pair_result find_pair_scalar(const prepared_pattern& p, const char* from, const char* last) {
    const char rare = p.bytes[p.rare_offset];
    const char second = p.bytes[p.second_offset];
    std::size_t misses = 0;
    for (const char* s = from; s <= last; ++s) {
        if (s[p.rare_offset] != rare || s[p.second_offset] != second) continue;
        if (matches_at(p, s)) return {s, nullptr};
        // Only a failed full comparison counts as a miss. Start s is ruled out by then, so the
        // search can resume at s + 1.
        if (compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, s + 1};
    }
    return {nullptr, nullptr};
}

const char* find_special_scalar(const char* from, const char* end) {
    for (const char* s = from; s < end; ++s)
        if (memo_text::rules_act_at(s, end)) return s;
    return nullptr;
}

const char* find_empty_line_scalar(const char* from, const char* at, const char* end, bool& all_cr_lf) {
    for (; at < end; ++at) {
        if (*at != memo_text::line_feed) continue;
        // In "a\r\nb\n\n" the line feed after b clears the flag for good, and the empty line is
        // found at offset 5.
        all_cr_lf = all_cr_lf && at > from && at[-1] == memo_text::carriage_return;
        if (is_empty_line_at(at + 1, end)) return at + 1;
    }
    return end;
}

const char* find_empty_line_portable(const char* from, const char* end, bool& all_cr_lf) {
    all_cr_lf = true;
    // The loop looks only behind line feeds, so an empty line at the very start needs its own
    // test.
    if (is_empty_line_at(from, end)) return from;
    return find_empty_line_scalar(from, from + 1, end, all_cr_lf);
}

}  // namespace finder::kernel_parts

namespace finder {

using namespace kernel_parts;

const search_kernels scalar_kernels{"scalar", find_pattern_with<find_pair_scalar>, find_special_scalar,
                                    find_both_composed<find_pair_scalar, find_special_scalar>,
                                    find_empty_line_portable};

}  // namespace finder
