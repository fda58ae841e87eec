// The command line on Windows: the narrow argv holds the arguments in the
// system's code page, which loses Japanese text everywhere but on a
// Japanese Windows. The wide command line always holds the characters: each
// argument is converted to code page 932 to be compared with the file's
// bytes, and to UTF-8 to be opened by its wide name.
#include <windows.h>

#include <shellapi.h>

#include "platform/command_line.h"

namespace platform {

namespace {

constexpr UINT shift_jis = 932;

std::string narrow(const wchar_t* text, UINT code_page, bool* lossy) {
    int length = static_cast<int>(wcslen(text));
    if (length == 0) return {};
    DWORD flags = code_page == shift_jis ? WC_NO_BEST_FIT_CHARS : 0;
    BOOL used_default = FALSE;
    BOOL* ask = code_page == shift_jis ? &used_default : nullptr;
    int size = WideCharToMultiByte(code_page, flags, text, length, nullptr, 0, nullptr, ask);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(code_page, flags, text, length, bytes.data(), size, nullptr, ask);
    if (lossy != nullptr) *lossy = size == 0 || used_default;
    return bytes;
}

}  // namespace

command_line read_command_line(int, char**) {
    command_line line;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        bool lossy = false;
        line.bytes.push_back(narrow(arguments[i], shift_jis, &lossy));
        line.representable.push_back(!lossy);
        line.names.push_back(narrow(arguments[i], CP_UTF8, nullptr));
    }
    if (arguments != nullptr) LocalFree(arguments);
    for (const std::string& argument : line.bytes) line.values.emplace_back(argument);
    return line;
}

}  // namespace platform
