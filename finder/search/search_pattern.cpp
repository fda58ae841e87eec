#include "finder/search/search_pattern.h"

namespace finder {

namespace {

// Lines never hold a CR or a line feed: a pattern with one is found nowhere.
// Two scans for one byte each: find_first_of looks up every byte of a long
// pattern in the set with a call of its own.
bool holds_line_end(std::string_view bytes) {
    return bytes.find('\r') != std::string_view::npos || bytes.find('\n') != std::string_view::npos;
}

}  // namespace

search_pattern bytes_pattern(std::string_view bytes) {
    if (holds_line_end(bytes)) return pattern_finding_nothing();
    return {std::string(bytes), {}};
}

search_pattern typed_pattern(std::string_view bytes) {
    if (holds_line_end(bytes)) return pattern_finding_nothing();
    return {std::string(bytes), forms_of_pattern(bytes)};
}

search_pattern pattern_finding_nothing() { return {{}, {}, true}; }

prepared_pattern prepare_pattern(const search_pattern& pattern) {
    prepared_pattern prepared = prepare_pattern(pattern.bytes, pattern.forms);
    prepared.finds_nothing = pattern.finds_nothing;
    return prepared;
}

}  // namespace finder
