#include "finder/search/pattern_forms.h"

namespace finder {

namespace {

unsigned char byte_at(std::string_view pattern, std::size_t at) { return static_cast<unsigned char>(pattern[at]); }

std::vector<form_unit> units_of(std::string_view pattern) {
    std::vector<form_unit> units;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (!memo_text::is_cp932_lead_byte(byte_at(pattern, at)) || at + 1 == pattern.size()) continue;
        std::uint16_t group = memo_text::cp932_form_group_of(byte_at(pattern, at), byte_at(pattern, at + 1));
        if (group != memo_text::cp932_single_form) units.push_back({at, group});
        ++at;
    }
    return units;
}

void set_bit(std::vector<std::uint64_t>& masks, std::size_t row, std::size_t words, std::size_t bit) {
    masks[row * words + bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Plain bytes set their own bit; a unit's first byte sets it for the lead
// byte of each form, its second byte only through the pair the two make.
void make_automaton(std::string_view pattern, pattern_forms& forms) {
    const std::size_t words = forms.words = (pattern.size() + 63) / 64;
    forms.byte_masks.assign(256 * words, 0);
    forms.pair_masks.assign(words, 0);  // row 0: a pair that completes no unit
    std::size_t next_unit = 0;
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (next_unit == forms.units.size() || forms.units[next_unit].offset != at) {
            set_bit(forms.byte_masks, byte_at(pattern, at), words, at);
            continue;
        }
        const form_unit& unit = forms.units[next_unit++];
        std::uint16_t& row = forms.pair_row[unit.group];
        if (row == 0) {
            row = static_cast<std::uint16_t>(forms.pair_masks.size() / words);
            forms.pair_masks.resize(forms.pair_masks.size() + words, 0);
        }
        for (memo_text::cp932_code code : memo_text::cp932_form_groups[unit.group])
            if (code != 0) set_bit(forms.byte_masks, code >> 8, words, at);
        set_bit(forms.pair_masks, row, words, ++at);
    }
}

}  // namespace

pattern_forms forms_of_pattern(std::string_view pattern) {
    pattern_forms forms;
    forms.units = units_of(pattern);
    if (forms.units.empty()) return forms;
    forms.filter = choose_forms_filter(pattern, forms.units);
    make_automaton(pattern, forms);
    return forms;
}

prepared_pattern prepare_pattern(std::string_view pattern, const pattern_forms& forms, std::uint64_t* state) {
    prepared_pattern p = prepare_pattern(pattern);
    if (forms.units.empty()) return p;
    p.forms = &forms;
    p.forms_state = state;
    return p;
}

}  // namespace finder
