/*
 * Prepares the pattern anew on each call, then block-searches the line's bytes for it.
 */
#include "finder/search/line_contains.h"

#include "finder/search/pattern_search.h"

namespace finder {

bool line_contains(std::string_view pattern, std::string_view line) {
    const char* begin = line.data();
    // `forms` stays null here, so only the pattern's own bytes match, not other codes of its
    // characters.
    return find_pattern(prepare_pattern(pattern), begin, begin + line.size()) != nullptr;
}

}  // namespace finder
