/*
 * Looks for a pattern in a line by comparing it at one start after another.
 */
#include "finder/line_contains.h"

#include <cstring>

namespace finder {

bool line_contains(std::string_view pattern, std::string_view line) {
    // Without this check the unsigned subtraction below would wrap.
    if (pattern.size() > line.size()) return false;
    std::size_t last_start = line.size() - pattern.size();
    for (std::size_t start = 0; start <= last_start; ++start)
        if (std::memcmp(line.data() + start, pattern.data(), pattern.size()) == 0) return true;
    return false;
}

}  // namespace finder
