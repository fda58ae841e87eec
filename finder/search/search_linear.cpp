// The Two-Way search of Crochemore and Perrin: the pattern is cut at a
// critical factorisation, the right part is matched left to right and the
// left part right to left, and a shift never loses an occurrence. Time is
// linear in text and pattern whatever the bytes; no table is kept. The
// block searches fall back on it when their filter passes too many starts.
#include <algorithm>

#include "finder/search/search_kernel_parts.h"

namespace finder::kernel_parts {

namespace {

using index = std::ptrdiff_t;

struct factor {
    index start;   // the maximal suffix starts at start + 1
    index period;  // its period
};

// The maximal suffix of x[0, m) under byte order, or under the reverse
// order with `reverse`.
factor maximal_suffix(const unsigned char* x, index m, bool reverse) {
    index ms = -1, j = 0, k = 1, p = 1;
    while (j + k < m) {
        unsigned char a = x[j + k], b = x[ms + k];
        if (reverse ? a > b : a < b) {
            j += k;
            k = 1;
            p = j - ms;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            ms = j;
            j = ms + 1;
            k = p = 1;
        }
    }
    return {ms, p};
}

}  // namespace

const char* find_pattern_linear(const prepared_pattern& pattern, const char* from, const char* end) {
    const auto* x = reinterpret_cast<const unsigned char*>(pattern.bytes.data());
    const auto* y = reinterpret_cast<const unsigned char*>(from);
    const index m = static_cast<index>(pattern.bytes.size()), n = end - from;
    factor a = maximal_suffix(x, m, false), b = maximal_suffix(x, m, true);
    const factor cut = a.start > b.start ? a : b;
    const index ell = cut.start;
    if (std::equal(x, x + ell + 1, x + cut.period)) {
        // A periodic pattern: remember how much of the left part is known
        // to match after a shift by the period.
        for (index j = 0, memory = -1; j <= n - m;) {
            index i = std::max(ell, memory) + 1;
            while (i < m && x[i] == y[i + j]) ++i;
            if (i < m) {
                j += i - ell;
                memory = -1;
                continue;
            }
            for (i = ell; i > memory && x[i] == y[i + j];) --i;
            if (i <= memory) return from + j;
            j += cut.period;
            memory = m - cut.period - 1;
        }
        return nullptr;
    }
    const index shift = std::max(ell + 1, m - ell - 1) + 1;
    for (index j = 0; j <= n - m;) {
        index i = ell + 1;
        while (i < m && x[i] == y[i + j]) ++i;
        if (i < m) {
            j += i - ell;
            continue;
        }
        for (i = ell; i >= 0 && x[i] == y[i + j];) --i;
        if (i < 0) return from + j;
        j += shift;
    }
    return nullptr;
}

}  // namespace finder::kernel_parts
