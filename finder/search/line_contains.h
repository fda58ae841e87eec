// The finder's one question about a line: does the pattern occur in it?
#pragma once

#include <string_view>

namespace finder {

// A plain byte substring test: no case folding, no Shift_JIS awareness, and
// the empty pattern occurs in every line.
bool line_contains(std::string_view pattern, std::string_view line);

}  // namespace finder
