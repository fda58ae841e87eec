// The portable search, for every processor without a vector variant and for
// the vector variants' last bytes: each loop jumps with the C library's
// memchr, itself vectorised, to the next byte that can matter.
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::kernel_parts {

namespace {

// The first `byte` in [from, end), or nullptr; an empty or reversed range has none.
const char* next(const char* from, const char* end, char byte) {
    if (from >= end) return nullptr;
    return static_cast<const char*>(std::memchr(from, byte, static_cast<std::size_t>(end - from)));
}

}  // namespace

pair_result find_pair_portable(const prepared_pattern& p, const char* from, const char* last) {
    const char second = p.bytes[p.second_offset];
    const char* rare_end = last + p.rare_offset + 1;
    std::size_t misses = 0;
    for (const char* r = from + p.rare_offset; (r = next(r, rare_end, p.bytes[p.rare_offset])) != nullptr; ++r) {
        const char* s = r - p.rare_offset;
        if (s[p.second_offset] != second) continue;
        if (matches_at(p, s)) return {s, nullptr};
        if (compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, s + 1};
    }
    return {nullptr, nullptr};
}

// The first Ctrl-Z bounds the walk over the CRs, each of which is tested
// for the line feed after it.
const char* find_special_portable(const char* from, const char* end) {
    const char* ctrl_z = next(from, end, memo_text::ctrl_z);
    const char* limit = ctrl_z != nullptr ? ctrl_z : end;
    for (const char* cr = from; (cr = next(cr, limit, memo_text::carriage_return)) != nullptr; ++cr)
        if (memo_text::rules_act_at(cr, end)) return cr;
    return ctrl_z;
}

empty_line find_empty_line_after(const char* from, const char* at, const char* end, bool all_cr_lf) {
    for (const char* lf = at; (lf = next(lf, end, memo_text::line_feed)) != nullptr; ++lf) {
        all_cr_lf = all_cr_lf && lf > from && lf[-1] == memo_text::carriage_return;
        if (is_empty_line_at(lf + 1, end)) return {lf + 1, all_cr_lf};
    }
    return {end, all_cr_lf};
}

}  // namespace finder::kernel_parts

namespace finder {

namespace {

using namespace kernel_parts;

empty_line find_empty_line_portable(const char* from, const char* end) {
    if (is_empty_line_at(from, end)) return {from, true};
    return find_empty_line_after(from, from + 1, end, true);
}

}  // namespace

const search_kernels portable_kernels{"portable", find_pattern_with<find_pair_portable>, find_special_portable,
                                      find_empty_line_portable};

}  // namespace finder
