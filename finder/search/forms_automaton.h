// The forms search reads the text as code page 932 from each start: at a
// true match that parse gives the pattern's characters, since every form of
// a character is a double-byte code, as the pattern's own. Each character,
// of text and pattern alike, becomes a symbol that is the same for all the
// forms of one character, and an automaton of the pattern's symbols reversed
// runs along the parse from right to left: the state at a start comes from
// the state at the start of its next character, so every start, odd or
// even to the line's own parse, is tested once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "memo_text/cp932_forms.h"

namespace finder {

// A byte that starts no double-byte code (as itself), a code with no other
// form (above every byte), or the group of a code with others (above every code).
using form_symbol = std::uint32_t;

inline constexpr form_symbol no_form_symbol = 0xffffffffu;

inline form_symbol symbol_of_pair(unsigned char lead, unsigned char second) {
    std::uint16_t group = memo_text::cp932_form_group_of(lead, second);
    if (group != memo_text::cp932_single_form) return 0x10000u + group;
    return form_symbol{lead} << 8 | second;
}

struct forms_edge {
    form_symbol symbol;
    std::uint32_t target;
};

// Simon's automaton of the pattern's symbols reversed. State q: the text's
// characters from this start begin with the last q of the pattern's, and
// with no longer tail of them. A state keeps its forward edge and, apart,
// those of its other edges that do not lead back to 0: at most one for each
// of the pattern's characters in all, a handful for any one state.
struct forms_automaton {
    struct state_row {
        form_symbol forward;       // the symbol that leads to q + 1; none for the last state
        std::uint32_t first_edge;  // its other edges end where the next row's begin
    };
    std::vector<state_row> states;  // length + 2 rows: the last only ends the edges of the one before
    std::vector<forms_edge> edges;
    // The pattern's last character in each of its forms, the last repeated:
    // a start where none begins, with the two starts after it in state 0,
    // is in state 0 too.
    struct last_character {
        std::array<char, 3> firsts{}, seconds{};
        bool any_second = true;  // a byte of its own
    } last;
    // Whether some form of the pattern's characters takes this byte: at a
    // byte that none takes, every state is 0.
    std::array<bool, 256> takes_byte{};
    std::uint32_t length = 0;  // the pattern's characters, but for a lead byte that ends it alone
    std::size_t bytes = 0;     // the bytes those take
    int trailing_lead = -1;    // that lead byte, matched as a byte; -1 for none
};

// The pattern read as the text is from a start, once for the units, the
// automaton and its bytes alike: a symbol for each character, in order.
struct pattern_reading {
    std::vector<form_symbol> symbols;
    std::size_t bytes = 0;   // the bytes its characters take
    int trailing_lead = -1;  // a lead byte that ends the pattern alone; -1 for none
};

pattern_reading read_pattern(std::string_view pattern);

// The bytes a character's symbol takes.
inline std::size_t bytes_of_symbol(form_symbol symbol) { return symbol < 0x100u ? 1 : 2; }

// The group of a symbol of a code with other forms, or cp932_single_form.
inline std::uint16_t group_of_symbol(form_symbol symbol) {
    return symbol >= 0x10000u ? static_cast<std::uint16_t>(symbol - 0x10000u) : memo_text::cp932_single_form;
}

// Takes the reading, whose room it uses while it works.
forms_automaton make_forms_automaton(std::string_view pattern, pattern_reading reading);

// The state after the character `symbol` before a text in state `q`.
inline std::uint32_t forms_step(const forms_automaton& a, std::uint32_t q, form_symbol symbol) {
    const forms_automaton::state_row* row = &a.states[q];
    if (row->forward == symbol) return q + 1;
    for (std::uint32_t e = row->first_edge; e < row[1].first_edge; ++e)
        if (a.edges[e].symbol == symbol) return a.edges[e].target;
    return 0;
}

}  // namespace finder
