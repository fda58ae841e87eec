// The automaton is built in time linear in the pattern: a state's edges
// back are those of its longest border, with that border's forward edge.
#include "finder/search/forms_automaton.h"

#include <algorithm>

namespace finder {

namespace {

// The character at `at` in each of its forms, of two bytes when `pair`.
forms_automaton::last_character last_of(std::string_view pattern, std::size_t at, bool pair) {
    forms_automaton::last_character last;
    last.firsts.fill(pattern[at]);
    if (!pair) return last;
    auto code = static_cast<memo_text::cp932_code>(static_cast<unsigned char>(pattern[at]) << 8 |
                                                   static_cast<unsigned char>(pattern[at + 1]));
    memo_text::cp932_forms forms = memo_text::cp932_forms_of(code);
    for (std::size_t i = 0; i < 3; ++i) {
        memo_text::cp932_code form = forms.codes[std::min(i, forms.count - 1)];
        last.firsts[i] = static_cast<char>(form >> 8);
        last.seconds[i] = static_cast<char>(form & 0xff);
    }
    last.any_second = false;
    return last;
}

// Marks the bytes of a character in each of its forms.
void take_bytes(form_symbol symbol, std::array<bool, 256>& takes) {
    if (symbol < 0x100u) {
        takes[symbol] = true;
        return;
    }
    if (symbol < 0x10000u) {
        takes[symbol >> 8] = true;
        takes[symbol & 0xff] = true;
        return;
    }
    for (memo_text::cp932_code form : memo_text::cp932_form_groups[group_of_symbol(symbol)]) {
        if (form == 0) continue;
        takes[form >> 8] = true;
        takes[form & 0xff] = true;
    }
}

}  // namespace

pattern_reading read_pattern(std::string_view pattern) {
    pattern_reading reading;
    reading.symbols.reserve(pattern.size());  // no copies as it grows: a typed pattern may have tens of thousands
    std::size_t at = 0;
    while (at < pattern.size()) {
        auto b = static_cast<unsigned char>(pattern[at]);
        bool pair = memo_text::is_cp932_lead_byte(b);
        if (pair && at + 1 == pattern.size()) {
            reading.trailing_lead = b;
            break;
        }
        reading.symbols.push_back(pair ? symbol_of_pair(b, static_cast<unsigned char>(pattern[at + 1])) : b);
        at += pair ? 2 : 1;
    }
    reading.bytes = at;
    return reading;
}

// State q's edges other than its forward one are those of its longest
// border f, with f's forward edge, less any on q's own forward symbol. The
// borders of the reversed symbols are found as the states are made, each
// from those before it.
forms_automaton make_forms_automaton(std::string_view pattern, pattern_reading reading) {
    forms_automaton a;
    std::vector<form_symbol>& s = reading.symbols;
    const auto length = static_cast<std::uint32_t>(s.size());
    a.length = length;
    a.bytes = reading.bytes;
    a.trailing_lead = reading.trailing_lead;
    for (std::uint32_t i = 0; i < length; ++i)
        if (i == 0 || s[i] != s[i - 1]) take_bytes(s[i], a.takes_byte);  // a run of one character once
    if (length > 0) a.last = last_of(pattern, a.bytes - bytes_of_symbol(s.back()), bytes_of_symbol(s.back()) == 2);
    a.states.resize(length + 2, {no_form_symbol, 0});
    forms_automaton::state_row* states = a.states.data();  // their number is fixed from here
    for (std::uint32_t q = 0; q < length; ++q) states[q].forward = s[length - 1 - q];
    // The reading's room holds the borders now that the states hold its
    // symbols, so that a long pattern touches no fresh pages for them: at
    // q - 1, the longest border of the first q symbols reversed.
    std::uint32_t* border = s.data();
    if (length > 0) border[0] = 0;  // of one symbol: none
    for (std::uint32_t q = 1, f = 0; q <= length; ++q) {
        const form_symbol forward = states[q].forward;
        states[q].first_edge = static_cast<std::uint32_t>(a.edges.size());
        if (const form_symbol back = states[f].forward; back != forward) a.edges.push_back({back, f + 1});
        for (std::uint32_t e = states[f].first_edge, stop = states[f + 1].first_edge; e < stop; ++e)
            if (a.edges[e].symbol != forward) a.edges.push_back(a.edges[e]);
        if (q == length) break;
        while (f > 0 && forward != states[f].forward) f = border[f - 1];
        if (forward == states[f].forward) ++f;
        border[q] = f;
    }
    states[length + 1].first_edge = static_cast<std::uint32_t>(a.edges.size());
    return a;
}

}  // namespace finder
