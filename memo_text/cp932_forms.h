// The characters that code page 932 gives two or three double-byte codes
// (Microsoft's table decodes each of them to one code point): the NEC row 13
// symbols also in JIS row 2 or the IBM rows (the Roman numerals among them),
// and every character of the NEC-selected IBM extensions (ED 40-EE FC), its
// kanji (ED 40-EE EC) and ⅰ-ⅹ ￢ ￤ ＇ ＂ (EE EF-EE FC), each also among the IBM
// extensions (FA 40-FC 4B); ￢ and ∵ have a third code, in JIS row 2. A memo
// may hold any of them for the same character, as each machine that wrote it
// chose.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace memo_text {

// A double-byte code: the lead byte high, the second byte low.
using cp932_code = std::uint16_t;

// Whether `b` starts a double-byte code where a character starts.
constexpr bool is_cp932_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }

// The bytes that may follow a lead byte in a double-byte code.
constexpr bool is_cp932_second_byte(unsigned char b) { return b >= 0x40 && b <= 0xfc && b != 0x7f; }

// Every code of one character, ascending; 0 fills the third where it has two.
using cp932_form_group = std::array<cp932_code, 3>;

inline constexpr std::size_t cp932_form_group_count = 396;

extern const std::array<cp932_form_group, cp932_form_group_count> cp932_form_groups;

// What cp932_form_group_of gives a code that has only itself.
inline constexpr std::uint16_t cp932_single_form = cp932_form_group_count;

namespace forms_detail {
// Only these lead bytes start a code with other forms: each has a row, by
// second byte, of group indexes; every other lead byte has row 0, all single.
// The tables are built at compile time, which checks this count.
inline constexpr std::size_t form_lead_rows = 8;
extern const std::array<std::uint8_t, 256> form_row_of_lead;
extern const std::array<std::array<std::uint16_t, 256>, form_lead_rows> form_group_rows;
}  // namespace forms_detail

// The index in cp932_form_groups of the character whose code is the pair
// (lead, second), or cp932_single_form: any two bytes, assigned or not.
inline std::uint16_t cp932_form_group_of(unsigned char lead, unsigned char second) {
    return forms_detail::form_group_rows[forms_detail::form_row_of_lead[lead]][second];
}

// The codes of the same character as `code`, itself among them, ascending.
struct cp932_forms {
    std::size_t count;  // 1 for a code with no other form
    std::array<cp932_code, 3> codes;
};

cp932_forms cp932_forms_of(cp932_code code);

}  // namespace memo_text
