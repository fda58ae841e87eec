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

// The first byte in [from, end) that the reading rules act on, or nullptr.
inline const char* first_special_byte(const char* from, const char* end) {
    for (const char* at = from; at < end; ++at)
        if (*at == '\x1a' || (*at == '\r' && (at + 1 == end || at[1] != '\n'))) return at;
    return nullptr;
}

// Whether the one-pass search's answer keeps its promise, given the first
// hit in [from, end) (nullptr: none): that hit unless a special byte comes
// first or at it, then that byte; with a hit, a clean_end past it, no
// further than `end`, with no special byte before it.
inline bool one_pass_answer_holds(finder::hit_or_special got, const char* hit, const char* from, const char* end) {
    const char* special = first_special_byte(from, end);
    if (special != nullptr && (hit == nullptr || special <= hit)) return got.hit == nullptr && got.clean_end == special;
    if (hit == nullptr) return got.hit == nullptr && got.clean_end == end;
    return got.hit == hit && got.clean_end > hit && got.clean_end <= end &&
           (special == nullptr || got.clean_end <= special);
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
