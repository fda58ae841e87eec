// Code page 932 bytes turned into UTF-16 for a Windows console, which then
// shows the memo's Japanese right whatever its own code page.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/cp932_drain.h"

namespace platform {

// Decodes the held lead byte and `bytes` into `into`, which has room for
// bytes.size() + 1 units; a lead byte at the end is held, not decoded.
// Returns how many units were written.
std::size_t decode_cp932(cp932_decoder& state, std::string_view bytes, wchar_t* into);

// At the end of the output: a held lead byte shown as a broken character
// (room for one unit). Returns how many units.
std::size_t decode_cp932_end(cp932_decoder& state, wchar_t* into);

}  // namespace platform
