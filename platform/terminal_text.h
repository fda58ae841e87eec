// Code page 932 bytes shown on a Unix terminal: decoded and written in the
// locale's character set, so the memo's Japanese reads right there. The
// bytes come in drains that may cut a character in two.
#pragma once

#include <cstddef>
#include <iconv.h>
#include <string_view>

#include "platform/cp932_drain.h"

namespace platform {

// Takes decoded text; false when it could not all be written.
using terminal_write_fn = bool (*)(const char* bytes, std::size_t size);

struct terminal_text {
    iconv_t from_cp932 = reinterpret_cast<iconv_t>(-1);
    cp932_decoder held;
    char replacement[8] = {};  // U+FFFD in the terminal's set, or "?" where it has none
    std::size_t replacement_size = 0;
    char decoded[16 * 1024];
};

// Readies `text` to decode into `character_set`; false when the system cannot.
bool open_terminal_text(terminal_text& text, const char* character_set);

// Decodes `bytes` (the held lead byte first) and writes the text; a lead
// byte at the end is held for the next drain. False when a write failed.
bool write_decoded(terminal_text& text, std::string_view bytes, terminal_write_fn write);

// At the end of the output: a held lead byte shown as a broken character.
bool write_decoded_end(terminal_text& text, terminal_write_fn write);

}  // namespace platform
