// Standard output on Windows: the handle written with WriteFile, so no C
// library text mode stands between the program and the bytes: the CR LF the
// text output makes is what arrives, and nothing else is changed.
#include <windows.h>

#include "platform/text_output.h"

namespace platform {

namespace {

// A closed pipe or a full disk makes WriteFile fail: a failed write.
bool write_all(void*, const char* bytes, std::size_t size) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == INVALID_HANDLE_VALUE || out == nullptr) return false;
    while (size > 0) {
        DWORD piece = size > 1u << 30 ? 1u << 30 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(out, bytes, piece, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

}  // namespace

text_output& standard_output() {
    // Windows has no portable way to ask whether a pipe's reader is gone
    // before a write: a write that fails is what tells.
    static text_output out{write_all, nullptr, nullptr, false, 0, {}};
    return out;
}

}  // namespace platform
