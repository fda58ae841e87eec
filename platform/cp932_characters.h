// Where each character of code page 932 text ends, for the decoders that
// show the memo as characters (a Windows console, a Unix terminal). Both
// keep one rule for a broken character: a lead byte followed by a byte that
// cannot be its second is a character of its own, and so is a single byte
// the code page leaves unassigned; a lead byte and a second byte that
// complete no assigned character are one broken character, but when that
// second byte is ASCII (0x40-0x7e) the lead byte is broken alone and the
// ASCII byte is shown as itself. Each broken character is shown as one
// U+FFFD (or `?` in a set that has none), and the byte after it starts the
// next character.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Bytes in the character that starts `bytes` (not empty): 1 or 2, or 0 when
// `bytes` is one lead byte, whose second byte may come in the next drain.
std::size_t cp932_character_length(std::string_view bytes);

// The character that starts `bytes` (not empty); a lone lead byte is one.
std::string_view first_cp932_character(std::string_view bytes);

// Whether a lead byte and a second byte form an assigned character.
bool cp932_pair_assigned(unsigned char lead, unsigned char second);

// Whether one byte alone is an assigned character: ASCII or half-width kana.
bool cp932_single_byte_assigned(unsigned char byte);

// The bytes come in drains that may cut a double-byte character in two: its
// lead byte is held until the next drain, so the character is decoded whole.
struct cp932_decoder {
    bool holding = false;  // a lead byte waits for its second byte
    char lead = 0;
};

// What of a drain can be decoded now, in order: `front`, the held lead byte
// with the byte that ends its character (or alone), then `whole`, which
// stops before a lead byte that ends the drain; that byte is held.
struct cp932_drain {
    std::string_view front;
    std::string_view whole;
};
cp932_drain split_drain(cp932_decoder& state, std::string_view bytes, char (&front)[2]);

// At the end of the output: the lead byte still held, if any, copied to
// `byte` and returned as a broken character of its own.
std::string_view release_held(cp932_decoder& state, char& byte);

}  // namespace platform
