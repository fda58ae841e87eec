// The pattern as the scan takes it, made once from the command line and read
// by every scan and every thread: its bytes, every form of its characters
// where it was typed, or nothing at all where no line can hold it.
#pragma once

#include <string>
#include <string_view>

#include "finder/search/pattern_forms.h"
#include "finder/search/pattern_search.h"

namespace finder {

struct search_pattern {
    std::string bytes;           // as compared with the memo's bytes; none when it finds nothing
    pattern_forms forms;         // typed: the other codes of its characters; no units: it is its bytes
    bool finds_nothing = false;  // it holds a line end, or a character with no code page 932 form
};

// Raw bytes, which find only themselves.
search_pattern bytes_pattern(std::string_view bytes);

// Code page 932 converted from typed text: each character is found in any of its forms.
search_pattern typed_pattern(std::string_view bytes);

// Typed text with a character the memo's code page cannot hold.
search_pattern pattern_finding_nothing();

// The pattern made ready for the block search; it keeps views into `pattern`.
prepared_pattern prepare_pattern(const search_pattern& pattern);
prepared_pattern prepare_pattern(const search_pattern&& pattern) = delete;

}  // namespace finder
