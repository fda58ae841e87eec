// The command line on Windows: the narrow argv holds the arguments in the
// system's code page, which loses Japanese text everywhere but on a
// Japanese Windows. The wide command line always holds the characters: each
// argument is converted to code page 932 to be compared with the file's
// bytes, and kept as it is to be opened by that name.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/command_line.h"

namespace platform {

namespace {

constexpr UINT shift_jis = 932;

// Input methods type the JIS forms of these characters, which the system's
// table refuses; each is read as the form the table holds, as the C
// library's CP932 converter on Linux does. The yen sign and the overline are
// what the yen and tilde keys type on many keyboards: 0x5c and 0x7e.
constexpr struct {
    wchar_t typed;
    wchar_t in_table;
} jis_forms[] = {
    {0x301c, 0xff5e},  // 〜 as ～ (0x81 0x60)
    {0x2212, 0xff0d},  // − as － (0x81 0x7c)
    {0x2016, 0x2225},  // ‖ as ∥ (0x81 0x61)
    {0x2014, 0x2015},  // — as ― (0x81 0x5c)
    {0x00a2, 0xffe0},  // ¢ as ￠ (0x81 0x91)
    {0x00a3, 0xffe1},  // £ as ￡ (0x81 0x92)
    {0x00ac, 0xffe2},  // ¬ as ￢ (0x81 0xca)
    {0x00a5, 0x005c},  // ¥ as 0x5c
    {0x203e, 0x007e},  // ‾ as 0x7e
};

// The system's table gives these single bytes that the code page leaves
// unassigned (0x80, 0xa0, 0xfd to 0xff): they have no form, as on Linux.
bool has_no_form(wchar_t unit) { return unit == 0x80 || (unit >= 0xf8f0 && unit <= 0xf8f3); }

std::wstring in_table_forms(const wchar_t* text) {
    std::wstring forms(text);
    for (wchar_t& unit : forms)
        for (const auto& form : jis_forms)
            if (unit == form.typed) unit = form.in_table;
    return forms;
}

// The text in code page 932; `lossy` tells whether a character had no form.
std::string to_cp932(const wchar_t* text, bool& lossy) {
    int length = static_cast<int>(wcslen(text));
    lossy = false;
    if (length == 0) return {};
    BOOL used_default = FALSE;
    int size = WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, text, length, nullptr, 0, nullptr, &used_default);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(shift_jis, WC_NO_BEST_FIT_CHARS, text, length, bytes.data(), size, nullptr, &used_default);
    lossy = size == 0 || used_default;
    return bytes;
}

}  // namespace

command_line read_command_line(int, char**) {
    command_line line;
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments != nullptr && i < count; ++i) {
        argument read;
        bool lossy = false;
        read.bytes = to_cp932(in_table_forms(arguments[i]).c_str(), lossy);
        std::wstring_view typed(arguments[i]);
        bool has_forms = !lossy && std::none_of(typed.begin(), typed.end(), has_no_form);
        read.kind = has_forms ? argument_kind::typed : argument_kind::typed_without_form;
        read.name = arguments[i];
        line.push_back(read);
    }
    if (arguments != nullptr) LocalFree(arguments);
    return line;
}

}  // namespace platform
