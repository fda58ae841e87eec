// Where each character of code page 932 text ends, and which characters the
// code page assigns. One rule for a broken character: a lead byte and the
// byte after it that complete no assigned character are one broken
// character, but when that byte is ASCII the lead byte is broken alone and
// the ASCII byte is a character of its own; a single byte the code page
// leaves unassigned is broken too. The byte after a broken character starts
// the next character.
#pragma once

#include <cstddef>
#include <string_view>

namespace memo_text {

// Bytes in the character that starts `bytes` (not empty): 1 or 2, or 0 when
// `bytes` is one lead byte, whose second byte may come later.
std::size_t cp932_character_length(std::string_view bytes);

// The character that starts `bytes` (not empty); a lone lead byte is one.
std::string_view first_cp932_character(std::string_view bytes);

// How many characters `bytes` holds, by first_cp932_character's rule.
std::size_t cp932_character_count(std::string_view bytes);

// Whether a lead byte and a second byte form an assigned character.
bool cp932_pair_assigned(unsigned char lead, unsigned char second);

// Whether one byte alone is an assigned character: ASCII or half-width kana.
bool cp932_single_byte_assigned(unsigned char byte);

// `bytes` cut before its first broken character: `whole`, the assigned
// characters in front of it, then `broken`, that character (empty when
// there is none). A lone lead byte at the end is broken.
struct cp932_cut {
    std::string_view whole;
    std::string_view broken;
};
cp932_cut cut_at_broken(std::string_view bytes);

}  // namespace memo_text
