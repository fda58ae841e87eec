// A pattern is made ready for block search by choosing the two bytes of it
// that are rarest in memo text: the kernels test those first.
#include <array>
#include <span>
#include <vector>
#include <string_view>

#include "finder/search/pattern_forms.h"
#include "finder/search/pattern_search.h"

namespace finder {

namespace {

// Rough frequency of each byte in memo text: higher is more common.
constexpr std::array<unsigned char, 256> byte_commonness = [] {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) rank[static_cast<std::size_t>(b)] = 40;
    for (int b = 0x20; b < 0x7f; ++b) rank[static_cast<std::size_t>(b)] = 100;
    const char* by_frequency = "etaoinshrdlucmfwypvbgkjqxz";
    for (int i = 0; by_frequency[i] != '\0'; ++i)
        rank[static_cast<unsigned char>(by_frequency[i])] = static_cast<unsigned char>(220 - 4 * i);
    for (char c : std::string_view(" -:0123456789/\r\n")) rank[static_cast<unsigned char>(c)] = 250;
    for (char c : std::string_view("#()END.,")) rank[static_cast<unsigned char>(c)] = 180;
    for (int b = 0x81; b <= 0x9f; ++b) rank[static_cast<std::size_t>(b)] = 120;  // lead bytes
    rank[0x82] = 240;                                                            // hiragana
    rank[0x83] = 200;                                                            // katakana
    rank[0x81] = 200;                                                            // full-width punctuation
    rank[0x93] = 190;  // 日 and others frequent in holiday names
    return rank;
}();

}  // namespace

prepared_pattern prepare_pattern(std::string_view pattern) {
    prepared_pattern p{pattern, 0, 0};
    auto rank = [&](std::size_t i) { return byte_commonness[static_cast<unsigned char>(pattern[i])]; };
    for (std::size_t i = 1; i < pattern.size(); ++i)
        if (rank(i) < rank(p.rare_offset)) p.rare_offset = i;
    p.second_offset = p.rare_offset == 0 && pattern.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (i != p.rare_offset && rank(i) < rank(p.second_offset)) p.second_offset = i;
    return p;
}

// The bytes outside the units cannot take another value, so the usual
// filter works on them, with the full compare of every form after it.
forms_filter choose_forms_filter(std::string_view pattern, std::span<const form_unit> units) {
    std::vector<bool> in_unit(pattern.size(), false);
    for (const form_unit& unit : units) in_unit[unit.offset] = in_unit[unit.offset + 1] = true;
    auto rank = [&](std::size_t i) { return byte_commonness[static_cast<unsigned char>(pattern[i])]; };
    std::size_t rarest = pattern.size(), second = pattern.size();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (in_unit[i]) continue;
        if (rarest == pattern.size() || rank(i) < rank(rarest)) {
            second = rarest;
            rarest = i;
        } else if (second == pattern.size() || rank(i) < rank(second)) {
            second = i;
        }
    }
    if (second != pattern.size()) return {rarest, second, 1, {pattern[rarest]}, {pattern[second]}};
    // Too few such bytes: the unit with the fewest forms, each of them whole.
    const form_unit* best = &units[0];
    for (const form_unit& unit : units)
        if (memo_text::cp932_form_groups[unit.group][2] == 0) {
            best = &unit;
            break;
        }
    forms_filter filter{best->offset, best->offset + 1, 0, {}, {}};
    for (memo_text::cp932_code code : memo_text::cp932_form_groups[best->group]) {
        if (code == 0) continue;
        filter.first[filter.count] = static_cast<char>(code >> 8);
        filter.second[filter.count++] = static_cast<char>(code & 0xff);
    }
    return filter;
}

}  // namespace finder
