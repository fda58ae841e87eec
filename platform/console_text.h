// Code page 932 bytes turned into UTF-16 for a Windows console, which then
// shows the memo's Japanese right whatever its own code page. The bytes come
// in drains that may cut a double-byte character in two: its lead byte is
// held until the next drain, so the character is decoded whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

struct cp932_decoder {
    bool holding = false;  // a lead byte waits for its second byte
    char lead = 0;
};

// Decodes the held lead byte and `bytes` into `into`, which has room for
// bytes.size() + 1 units; a lead byte at the end is held, not decoded.
// Returns how many units were written.
std::size_t decode_cp932(cp932_decoder& state, std::string_view bytes, wchar_t* into);

// At the end of the output: a held lead byte decoded alone, as the decoder
// shows a lone lead byte (room for one unit). Returns how many units.
std::size_t decode_cp932_end(cp932_decoder& state, wchar_t* into);

}  // namespace platform
