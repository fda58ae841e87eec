#include "finder/search/pattern_forms.h"

#include <utility>

namespace finder {

namespace {

// The characters with other codes, from the pattern's one reading.
std::vector<form_unit> units_of(const pattern_reading& reading) {
    std::vector<form_unit> units;
    units.reserve(reading.symbols.size());  // no copies as it grows: a typed pattern may have tens of thousands
    std::uint32_t at = 0;
    for (form_symbol symbol : reading.symbols) {
        if (std::uint16_t group = group_of_symbol(symbol); group != memo_text::cp932_single_form)
            units.push_back({at, group});
        at += static_cast<std::uint32_t>(bytes_of_symbol(symbol));
    }
    return units;
}

}  // namespace

pattern_forms forms_of_pattern(std::string_view pattern) {
    pattern_forms forms;
    pattern_reading reading = read_pattern(pattern);
    forms.units = units_of(reading);
    if (forms.units.empty()) return forms;
    forms.filter = choose_forms_filter(pattern, forms.units);
    forms.automaton = make_forms_automaton(pattern, std::move(reading));
    return forms;
}

prepared_pattern prepare_pattern(std::string_view pattern, const pattern_forms& forms) {
    prepared_pattern p = prepare_pattern(pattern);
    if (forms.units.empty()) return p;
    p.forms = &forms;
    return p;
}

}  // namespace finder
