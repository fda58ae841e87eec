// Plain loops that the search variants are held to, in the tests and the
// search fuzzer alike.
#pragma once

#include <cstring>

#include "finder/search/pattern_search.h"

namespace test_support {

// From a line start over complete lines in [from, end): the first empty one
// (a line feed alone, or CR LF), and whether every line before it ended in
// CR LF; `end` when there is none.
inline finder::empty_line reference_empty_line(const char* from, const char* end) {
    bool all_cr_lf = true;
    for (const char* line = from; line < end;) {
        const char* lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (lf == line || (lf == line + 1 && *line == '\r')) return {line, all_cr_lf};
        all_cr_lf = all_cr_lf && lf[-1] == '\r';
        line = lf + 1;
    }
    return {end, all_cr_lf};
}

}  // namespace test_support
