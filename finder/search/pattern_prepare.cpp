// A pattern is made ready for block search by choosing the two bytes of it
// that are rarest in memo text: the kernels test those first.
#include <algorithm>
#include <array>
#include <span>
#include <vector>
#include <string_view>
#include <utility>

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

// The offset of the rarest byte by `cost` and of the next rarest at another
// offset, the first of equals each; both 0 for a pattern of one byte or none.
template <typename Cost>
std::pair<std::size_t, std::size_t> two_rarest(std::size_t size, Cost cost) {
    std::size_t rarest = 0;
    for (std::size_t i = 1; i < size; ++i)
        if (cost(i) < cost(rarest)) rarest = i;
    std::size_t second = rarest == 0 && size > 1 ? 1 : 0;
    for (std::size_t i = 0; i < size; ++i)
        if (i != rarest && cost(i) < cost(second)) second = i;
    return {rarest, second};
}

}  // namespace

prepared_pattern prepare_pattern(std::string_view pattern) {
    auto [rarest, second] = two_rarest(pattern.size(), [&](std::size_t i) {
        return unsigned{byte_commonness[static_cast<unsigned char>(pattern[i])]};
    });
    return {pattern, rarest, second};
}

namespace {

// The values a byte of a pattern with units may take, each once.
struct byte_values {
    std::size_t count = 0;
    std::array<char, 3> values{};
    void add(char b) {
        for (std::size_t i = 0; i < count; ++i)
            if (values[i] == b) return;
        values[count++] = b;
    }
};

std::vector<byte_values> values_of(std::string_view pattern, std::span<const form_unit> units) {
    std::vector<byte_values> at(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) at[i].add(pattern[i]);
    for (const form_unit& unit : units) {
        at[unit.offset] = at[unit.offset + 1] = {};
        for (memo_text::cp932_code code : memo_text::cp932_form_groups[unit.group]) {
            if (code == 0) continue;
            at[unit.offset].add(static_cast<char>(code >> 8));
            at[unit.offset + 1].add(static_cast<char>(code & 0xff));
        }
    }
    return at;
}

// The other byte of the unit that holds byte `at`, or `at` where none does.
std::size_t partner_in_unit(std::span<const form_unit> units, std::size_t at) {
    for (const form_unit& unit : units)
        if (unit.offset == at || unit.offset + 1 == at) return unit.offset == at ? at + 1 : unit.offset;
    return at;
}

}  // namespace

// A byte is as common as its most common value, and a little more for each
// other value, so that a byte of one value wins a tie. Where the rarest is
// a byte of a character with other codes, the other is that character's
// other byte: the two tested together nearly name its codes, where two lead
// bytes would pass every pair of characters that share them.
forms_filter choose_forms_filter(std::string_view pattern, std::span<const form_unit> units) {
    std::vector<byte_values> values = values_of(pattern, units);
    std::vector<unsigned> costs(pattern.size());  // each once: a typed pattern may have tens of thousands of bytes
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        unsigned most = 0;
        for (std::size_t k = 0; k < values[i].count; ++k)
            most = std::max<unsigned>(most, byte_commonness[static_cast<unsigned char>(values[i].values[k])]);
        costs[i] = most + 8 * static_cast<unsigned>(values[i].count - 1);
    }
    auto [rarest, second] = two_rarest(pattern.size(), [&](std::size_t i) { return costs[i]; });
    if (std::size_t partner = partner_in_unit(units, rarest); partner != rarest) second = partner;
    forms_filter filter{rarest, second, values[rarest].count, values[second].count, {}, {}};
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (i == rarest || i == second || values[i].count != 1) continue;
        if (!filter.has_third || costs[i] < costs[filter.third_offset]) filter.third_offset = i;
        filter.has_third = true;
    }
    filter.third = pattern[filter.third_offset];
    for (std::size_t k = 0; k < 3; ++k) {
        filter.first[k] = values[rarest].values[std::min(k, filter.first_count - 1)];
        filter.second[k] = values[second].values[std::min(k, filter.second_count - 1)];
    }
    return filter;
}

}  // namespace finder
