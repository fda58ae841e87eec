// Code page 932 bytes shown on a Unix terminal: decoded and written in the
// locale's character set, so the memo's Japanese reads right there. The
// bytes come in drains that may cut a character in two.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/converter_posix.h"
#include "platform/cp932_drain.h"

namespace platform {

// Takes decoded text; false when it could not all be written.
using terminal_write_fn = bool (*)(const char* bytes, std::size_t size);

struct terminal_text {
    converter from_cp932;
    cp932_decoder held;
    char replacement[8] = {};  // U+FFFD in the terminal's set, or "?" where it has none
    std::size_t replacement_size = 0;
    std::size_t used = 0;  // bytes waiting in `decoded`
    char decoded[16 * 1024];
};

// Readies `text` to decode into `character_set`; false when the system cannot.
[[nodiscard]] bool open_terminal_text(terminal_text& text, const char* character_set);

// Decodes `bytes` (the held lead byte first) and writes the text; a lead
// byte at the end is held for the next drain. False when a write failed.
[[nodiscard]] bool write_decoded(terminal_text& text, std::string_view bytes, terminal_write_fn write);

// At the end of the output: a held lead byte shown as a broken character.
[[nodiscard]] bool write_decoded_end(terminal_text& text, terminal_write_fn write);

}  // namespace platform
