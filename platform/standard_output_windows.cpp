// Standard output on Windows. Into a file or a pipe the handle is written
// with WriteFile, so no C library text mode stands between the program and
// the bytes: the CR LF the text output makes is what arrives, and nothing
// else is changed. A console is given characters instead: the code page 932
// bytes are decoded and written with WriteConsoleW, so the Japanese reads
// right on a console of any code page.
#include <windows.h>

#include "platform/console_text.h"
#include "platform/text_output.h"

namespace platform {

namespace {

// Small enough for any console to take in one call.
constexpr std::size_t console_piece = 8 * 1024;

struct console {
    HANDLE handle = nullptr;
    cp932_decoder decoder;
    wchar_t wide[console_piece + 1];
};

console the_console;

HANDLE output_handle() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    return out == INVALID_HANDLE_VALUE ? nullptr : out;
}

// A closed pipe or a full disk makes WriteFile fail: a failed write.
bool write_all(void*, const char* bytes, std::size_t size) {
    HANDLE out = output_handle();
    if (out == nullptr) return false;
    while (size > 0) {
        DWORD piece = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(out, bytes, piece, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

bool write_units(HANDLE out, const wchar_t* units, std::size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(out, units, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
        units += written;
        size -= written;
    }
    return true;
}

bool write_to_console(void* context, const char* bytes, std::size_t size) {
    auto& to = *static_cast<console*>(context);
    for (std::size_t at = 0; at < size; at += console_piece) {
        std::size_t piece = size - at < console_piece ? size - at : console_piece;
        std::size_t units = decode_cp932(to.decoder, {bytes + at, piece}, to.wide);
        if (!write_units(to.handle, to.wide, units)) return false;
    }
    return true;
}

// The output is set up in place: one returned by value would clear and
// copy its 1 MiB buffer, pages that a short run never touches otherwise.
text_output the_output;

drain_fn chosen_drain() {
    HANDLE out = output_handle();
    DWORD mode = 0;
    if (out == nullptr || !GetConsoleMode(out, &mode)) return write_all;
    the_console.handle = out;
    the_output.context = &the_console;
    return write_to_console;
}

}  // namespace

text_output& standard_output() {
    // Windows has no portable way to ask whether a pipe's reader is gone
    // before a write: a write that fails is what tells.
    static bool set_up = (the_output.drain = chosen_drain(), true);
    (void)set_up;
    return the_output;
}

// The last step of a run that succeeded: a file on a network share may
// report a failed write only at the close. A console is not closed: a lead
// byte still held is its last character, shown alone. (The usage failure
// needs no such step: its text ends in a line end, which leaves nothing held.)
bool close_standard_output() {
    HANDLE out = output_handle();
    if (out == nullptr) return true;  // nothing written went astray: a write would have failed
    if (out != the_console.handle) return CloseHandle(out) != 0;
    std::size_t units = decode_cp932_end(the_console.decoder, the_console.wide);
    return write_units(out, the_console.wide, units);
}

}  // namespace platform
