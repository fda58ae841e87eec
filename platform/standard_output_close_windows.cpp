// Closing standard output on Windows, the last step of a run that
// succeeded: a file on a network share may report a failed write only here.
#include <windows.h>

#include "platform/text_output.h"

namespace platform {

bool close_standard_output() {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // No handle: nothing written went astray, a write would have failed. A
    // console has shown every character already, and may still be given a
    // lead byte held to the end.
    if (out == nullptr || out == INVALID_HANDLE_VALUE || GetConsoleMode(out, &mode)) return true;
    return CloseHandle(out) != 0;
}

}  // namespace platform
