// A pattern is made ready for block search by choosing the two bytes of it
// that are rarest in memo text: the kernels test those first.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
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

// The offset of the rarest byte by cost and of the next rarest at another
// offset, the first of equals each, as the bytes are seen in order of
// offset; both 0 for a pattern of one byte or none. One pass, each cost
// worked out once: a typed pattern may have tens of thousands of bytes.
struct two_rarest {
    std::size_t rarest = 0, second = 0;
    unsigned rarest_cost = ~0u, second_cost = ~0u;
    void see(std::size_t at, unsigned cost) {
        if (cost < rarest_cost) {
            second = rarest;
            second_cost = rarest_cost;
            rarest = at;
            rarest_cost = cost;
        } else if (cost < second_cost) {
            second = at;
            second_cost = cost;
        }
    }
};

}  // namespace

prepared_pattern prepare_pattern(std::string_view pattern) {
    two_rarest two;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        two.see(i, byte_commonness[static_cast<unsigned char>(pattern[i])]);
    return {pattern, two.rarest, two.second};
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

// The unit that holds byte `at`, or null; the units are in the order of the pattern.
const form_unit* unit_holding(std::span<const form_unit> units, std::size_t at) {
    auto after = std::upper_bound(units.begin(), units.end(), at,
                                  [](std::size_t offset, const form_unit& unit) { return offset < unit.offset; });
    if (after == units.begin() || at > after[-1].offset + 1) return nullptr;
    return &after[-1];
}

// The values byte `at` may take, `unit` the unit that holds it or null.
byte_values values_at(std::string_view pattern, const form_unit* unit, std::size_t at) {
    byte_values values;
    if (unit == nullptr) {
        values.add(pattern[at]);
        return values;
    }
    for (memo_text::cp932_code code : memo_text::cp932_form_groups[unit->group])
        if (code != 0) values.add(static_cast<char>(at == unit->offset ? code >> 8 : code & 0xff));
    return values;
}

struct byte_cost {
    unsigned cost;
    bool one_value;
};

// A byte is as common as its most common value, and a little more for each
// other value, so that a byte of one value wins a tie.
byte_cost cost_of(const byte_values& values) {
    unsigned most = 0;
    for (std::size_t k = 0; k < values.count; ++k)
        most = std::max<unsigned>(most, byte_commonness[static_cast<unsigned char>(values.values[k])]);
    return {most + 8 * static_cast<unsigned>(values.count - 1), values.count == 1};
}

// The costs of the two bytes of each group the units name, worked out once
// for each: a typed pattern may have tens of thousands of units.
using group_costs = std::array<byte_cost, 2 * memo_text::cp932_form_group_count>;

group_costs costs_of_groups(std::string_view pattern, std::span<const form_unit> units) {
    group_costs by_group{};  // cost 0: not named
    for (const form_unit& unit : units)
        if (by_group[2 * unit.group].cost == 0)
            for (std::size_t half = 0; half < 2; ++half)
                by_group[2 * unit.group + half] = cost_of(values_at(pattern, &unit, unit.offset + half));
    return by_group;
}

// Calls visit(offset, cost) for each byte in order, the units walked beside
// the bytes: a unit's bytes cost what its group's do. The two rarest and the
// third are each the first of their equals, and a byte's equals before it
// rule it out once there are three (two may be the rarest and the second):
// so a unit whose group has come three times is passed over, and a long
// pattern of a few characters costs a few steps a unit.
template <typename Visit>
void for_each_cost(std::string_view pattern, std::span<const form_unit> units, const group_costs& by_group,
                   Visit visit) {
    std::array<std::uint8_t, memo_text::cp932_form_group_count> seen{};
    std::size_t at = 0;
    auto plain_up_to = [&](std::size_t stop) {
        for (; at < stop; ++at) visit(at, byte_cost{byte_commonness[static_cast<unsigned char>(pattern[at])], true});
    };
    for (const form_unit& unit : units) {
        plain_up_to(unit.offset);
        if (seen[unit.group] < 3) {
            ++seen[unit.group];
            visit(at, by_group[2 * unit.group]);
            visit(at + 1, by_group[2 * unit.group + 1]);
        }
        at += 2;
    }
    plain_up_to(pattern.size());
}

// The values of byte `at`, the last repeated to fill three.
std::array<char, 3> filter_values(std::string_view pattern, std::span<const form_unit> units, std::size_t at,
                                  std::size_t& count) {
    byte_values values = values_at(pattern, unit_holding(units, at), at);
    count = values.count;
    return {values.values[0], values.values[std::min<std::size_t>(1, count - 1)], values.values[count - 1]};
}

}  // namespace

// The two rarest bytes; where the rarest is a byte of a character with other
// codes, the other is that character's other byte: the two tested together
// nearly name its codes, where two lead bytes would pass every pair of
// characters that share them.
forms_filter choose_forms_filter(std::string_view pattern, std::span<const form_unit> units) {
    const group_costs by_group = costs_of_groups(pattern, units);
    two_rarest two;
    for_each_cost(pattern, units, by_group, [&](std::size_t at, byte_cost cost) { two.see(at, cost.cost); });
    std::size_t rarest = two.rarest, second = two.second;
    if (const form_unit* unit = unit_holding(units, rarest))
        second = unit->offset == rarest ? rarest + 1 : unit->offset;
    forms_filter filter;
    filter.first_offset = rarest;
    filter.second_offset = second;
    filter.first = filter_values(pattern, units, rarest, filter.first_count);
    filter.second = filter_values(pattern, units, second, filter.second_count);
    unsigned third_cost = 0;
    for_each_cost(pattern, units, by_group, [&](std::size_t at, byte_cost cost) {
        if (at == rarest || at == second || !cost.one_value || (filter.has_third && cost.cost >= third_cost)) return;
        filter.third_offset = at;
        third_cost = cost.cost;
        filter.has_third = true;
    });
    filter.third = pattern[filter.third_offset];
    return filter;
}

}  // namespace finder
