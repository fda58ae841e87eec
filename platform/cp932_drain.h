// Code page 932 text shown as characters (a Windows console, a Unix
// terminal) comes in drains that may cut a double-byte character in two: its
// lead byte is held until the next drain, so the character is decoded whole.
#pragma once

#include <string_view>

namespace platform {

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
