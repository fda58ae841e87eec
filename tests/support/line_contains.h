// Whether a pattern occurs in one line, by the block search: the reference
// that the tests and the bench ask of a single line. The scan does not call
// it; it searches whole blocks with find_pattern.
#pragma once

#include <string_view>

#include "finder/search/pattern_search.h"

namespace test_support {

// A plain byte substring test: no case folding, no Shift_JIS awareness, and
// the empty pattern occurs in every line.
inline bool line_contains(std::string_view pattern, std::string_view line) {
    const char* begin = line.data();
    return finder::find_pattern(finder::prepare_pattern(pattern), begin, begin + line.size()) != nullptr;
}

}  // namespace test_support
