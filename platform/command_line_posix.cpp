// The command line on POSIX systems: argv holds the bytes the terminal sent,
// in the locale's character set. An argument written in that set with a
// character beyond ASCII is converted to code page 932 to be compared with
// the memo's bytes; every other argument, and every file name, stays as its
// bytes, so raw code page 932 from a script still works.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cwchar>
#include <iconv.h>

#include "platform/command_line.h"
#include "platform/locale_posix.h"

namespace platform {

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);
constexpr std::uint32_t last_character = 0x10ffff;

bool all_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Whether every byte belongs to a whole character of the locale's set. The
// C library also decodes forms past U+10FFFF (the old five- and six-byte
// ones among them), which name no character: those are bytes, not text.
bool valid_in_locale(std::string_view text) {
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) return false;
        if (static_cast<std::uint32_t>(character) > last_character) return false;
        text.remove_prefix(length == 0 ? 1 : length);
    }
    return true;
}

// The argument in code page 932; false when a character has no form there.
bool to_cp932(iconv_t converter, const std::string& text, std::string& into) {
    into.assign(2 * text.size(), '\0');  // more than enough: no character grows
    char* in = const_cast<char*>(text.data());
    char* out = into.data();
    std::size_t in_left = text.size(), out_left = into.size();
    if (::iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return false;
    into.resize(into.size() - out_left);
    return true;
}

}  // namespace

command_line read_command_line(int argc, char** argv) {
    command_line line;
    const char* set = converted_character_set();
    iconv_t converter = set != nullptr ? ::iconv_open("CP932", set) : no_converter;
    for (int i = 1; i < argc; ++i) {
        std::string bytes = argv[i];
        bool representable = true;
        bool typed = false;
        if (converter != no_converter && !all_ascii(bytes) && valid_in_locale(bytes)) {
            std::string converted;
            representable = to_cp932(converter, bytes, converted);
            if (representable) bytes = converted;
            typed = true;
        }
        line.bytes.push_back(bytes);
        line.names.emplace_back(argv[i]);
        line.representable.push_back(representable);
        line.typed.push_back(typed);
    }
    if (converter != no_converter) ::iconv_close(converter);
    for (const std::string& argument : line.bytes) line.values.emplace_back(argument);
    return line;
}

}  // namespace platform
