#include "finder/search/pattern_forms.h"

namespace finder {

namespace {

unsigned char byte_at(std::string_view pattern, std::size_t at) { return static_cast<unsigned char>(pattern[at]); }

std::vector<form_unit> units_of(std::string_view pattern) {
    std::vector<form_unit> units;
    units.reserve(pattern.size() / 2);  // no copies as it grows: a typed pattern may have tens of thousands
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        if (!memo_text::is_cp932_lead_byte(byte_at(pattern, at)) || at + 1 == pattern.size()) continue;
        std::uint16_t group = memo_text::cp932_form_group_of(byte_at(pattern, at), byte_at(pattern, at + 1));
        if (group != memo_text::cp932_single_form) units.push_back({at, group});
        ++at;
    }
    return units;
}

}  // namespace

pattern_forms forms_of_pattern(std::string_view pattern) {
    pattern_forms forms;
    forms.units = units_of(pattern);
    if (forms.units.empty()) return forms;
    forms.filter = choose_forms_filter(pattern, forms.units);
    forms.automaton = make_forms_automaton(pattern);
    return forms;
}

prepared_pattern prepare_pattern(std::string_view pattern, const pattern_forms& forms) {
    prepared_pattern p = prepare_pattern(pattern);
    if (forms.units.empty()) return p;
    p.forms = &forms;
    return p;
}

}  // namespace finder
