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

// Marks the bytes of the character at `at` in each of its forms.
void take_bytes(std::string_view pattern, std::size_t at, bool pair, forms_automaton& a) {
    auto lead = static_cast<unsigned char>(pattern[at]);
    a.takes_byte[lead] = true;
    if (!pair) return;
    auto second = static_cast<unsigned char>(pattern[at + 1]);
    a.takes_byte[second] = true;
    std::uint16_t group = memo_text::cp932_form_group_of(lead, second);
    if (group == memo_text::cp932_single_form) return;
    for (memo_text::cp932_code form : memo_text::cp932_form_groups[group]) {
        if (form == 0) continue;
        a.takes_byte[form >> 8] = true;
        a.takes_byte[form & 0xff] = true;
    }
}

// The pattern's symbols, last first, parsed as the text is from a start.
std::vector<form_symbol> reversed_symbols(std::string_view pattern, forms_automaton& a) {
    std::vector<form_symbol> symbols;
    symbols.reserve(pattern.size());
    std::size_t at = 0, last = 0;
    bool last_pair = false;
    while (at < pattern.size()) {
        auto b = static_cast<unsigned char>(pattern[at]);
        bool pair = memo_text::is_cp932_lead_byte(b);
        if (pair && at + 1 == pattern.size()) {
            a.trailing_lead = b;
            break;
        }
        const form_symbol symbol = pair ? symbol_of_pair(b, static_cast<unsigned char>(pattern[at + 1])) : b;
        if (symbols.empty() || symbols.back() != symbol) take_bytes(pattern, at, pair, a);  // the same bytes again
        symbols.push_back(symbol);
        last = at;
        last_pair = pair;
        at += pair ? 2 : 1;
    }
    a.bytes = at;
    if (!symbols.empty()) a.last = last_of(pattern, last, last_pair);
    std::reverse(symbols.begin(), symbols.end());
    return symbols;
}

// border[q]: the length of the longest proper border of symbols[0, q).
std::vector<std::uint32_t> borders_of(const std::vector<form_symbol>& symbols) {
    std::vector<std::uint32_t> border(symbols.size() + 1, 0);
    std::uint32_t b = 0;
    for (std::size_t q = 1; q < symbols.size(); ++q) {
        while (b > 0 && symbols[q] != symbols[b]) b = border[b];
        if (symbols[q] == symbols[b]) ++b;
        border[q + 1] = b;
    }
    return border;
}

}  // namespace

forms_automaton make_forms_automaton(std::string_view pattern) {
    forms_automaton a;
    const std::vector<form_symbol> r = reversed_symbols(pattern, a);
    const auto length = static_cast<std::uint32_t>(r.size());
    const std::vector<std::uint32_t> border = borders_of(r);
    a.length = length;
    a.states.resize(length + 2);
    for (std::uint32_t q = 0; q <= length; ++q) {
        const form_symbol forward = q < length ? r[q] : no_form_symbol;
        a.states[q] = {forward, static_cast<std::uint32_t>(a.edges.size())};
        if (q == 0) continue;
        const std::uint32_t f = border[q];
        auto add = [&](forms_edge edge) {
            if (edge.symbol != forward) a.edges.push_back(edge);
        };
        add({r[f], f + 1});
        for (std::uint32_t e = a.states[f].first_edge; e < a.states[f + 1].first_edge; ++e) add(a.edges[e]);
    }
    a.states[length + 1] = {no_form_symbol, static_cast<std::uint32_t>(a.edges.size())};
    return a;
}

}  // namespace finder
