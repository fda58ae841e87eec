// Plain loops that the search variants are held to, in the tests and the
// search fuzzer alike.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "finder/search/pattern_search.h"
#include "memo_text/cp932_forms.h"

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

// Whether the pattern starts at `at` in `text` with each of its double-byte
// characters (read from its first byte) in any code page 932 form.
inline bool holds_any_form_at(std::string_view pattern, std::string_view text, std::size_t at) {
    if (text.size() - at < pattern.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        auto lead = static_cast<unsigned char>(pattern[i]);
        bool double_byte = ((lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc)) && i + 1 < pattern.size();
        if (!double_byte) {
            if (text[at + i] != pattern[i]) return false;
            continue;
        }
        auto code = static_cast<memo_text::cp932_code>(lead << 8 | static_cast<unsigned char>(pattern[i + 1]));
        auto found = static_cast<memo_text::cp932_code>(static_cast<unsigned char>(text[at + i]) << 8 |
                                                        static_cast<unsigned char>(text[at + i + 1]));
        memo_text::cp932_forms forms = memo_text::cp932_forms_of(code);
        if (std::find(forms.codes.begin(), forms.codes.begin() + forms.count, found) ==
            forms.codes.begin() + forms.count)
            return false;
        ++i;
    }
    return true;
}

// The first start of any form of the pattern in `text`, or npos.
inline std::size_t find_any_form(std::string_view pattern, std::string_view text) {
    for (std::size_t at = 0; at + pattern.size() <= text.size(); ++at)
        if (holds_any_form_at(pattern, text, at)) return at;
    return std::string_view::npos;
}

}  // namespace test_support
