// The command line on POSIX systems: argv holds the bytes the terminal sent,
// in the locale's character set. An argument written in that set with a
// character beyond ASCII is converted to code page 932 to be compared with
// the memo's bytes; every other argument, and every file name, stays as its
// bytes, so raw code page 932 from a script still works. The locale is
// looked at, and the converter opened, only for an argument beyond ASCII.
#include <algorithm>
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

// Nobody types a C1 control (U+0080 to U+009F): in EUC-JP they are the
// single bytes 0x80-0x8d and 0x90-0x9f, which raw code page 932 is full of.
bool is_c1_control(wchar_t character) { return character >= 0x80 && character <= 0x9f; }

// The length of each character when every byte belongs to a whole character
// of the locale's set and none is a C1 control; empty when the argument is
// not typed text. The C library also decodes forms past U+10FFFF (the old
// five- and six-byte ones among them), which name no character: those are
// bytes, not text.
std::vector<std::size_t> typed_characters(std::string_view text) {
    std::vector<std::size_t> lengths;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) return {};
        if (static_cast<std::uint32_t>(character) > last_character || is_c1_control(character)) return {};
        if (length == 0) length = 1;
        lengths.push_back(length);
        text.remove_prefix(length);
    }
    return lengths;
}

// One character in code page 932, appended to `into`; false when it has no
// form there. The C library's converter drops some characters (the tag
// characters) without a word: a character that gives no bytes has no form.
bool character_to_cp932(iconv_t converter, std::string_view character, std::string& into) {
    char out[16];
    char* in = const_cast<char*>(character.data());
    char* made = out;
    std::size_t in_left = character.size(), out_left = sizeof out;
    if (::iconv(converter, &in, &in_left, &made, &out_left) == static_cast<std::size_t>(-1)) return false;
    if (made == out || in_left != 0) return false;
    into.append(out, made);
    return true;
}

// The typed argument in code page 932; false when a character has no form.
bool to_cp932(iconv_t converter, std::string_view text, const std::vector<std::size_t>& lengths, std::string& into) {
    into.clear();
    for (std::size_t length : lengths) {
        if (!character_to_cp932(converter, text.substr(0, length), into)) return false;
        text.remove_prefix(length);
    }
    return true;
}

// The converter from the locale's set, opened on first use; it stays
// `no_converter` when the system has none (no gconv modules).
struct typed_text_reader {
    bool opened = false;
    iconv_t converter = no_converter;
};

iconv_t converter_for(typed_text_reader& reader, const char* set) {
    if (!reader.opened) reader.converter = ::iconv_open("CP932", set);
    reader.opened = true;
    return reader.converter;
}

}  // namespace

command_line read_command_line(int argc, char** argv) {
    command_line line;
    typed_text_reader reader;
    for (int i = 1; i < argc; ++i) {
        std::string bytes = argv[i];
        bool representable = true, typed = false, understood = true;
        const char* set = all_ascii(bytes) ? nullptr : converted_character_set();
        std::vector<std::size_t> lengths = set != nullptr ? typed_characters(bytes) : std::vector<std::size_t>{};
        if (!lengths.empty()) {
            // Typed text that cannot be read is not taken as its bytes: they
            // may be other text in code page 932, and find that.
            iconv_t converter = converter_for(reader, set);
            understood = converter != no_converter;
            std::string converted;
            if (understood) representable = to_cp932(converter, bytes, lengths, converted);
            if (understood && representable) bytes = converted;
            typed = understood;
        }
        line.bytes.push_back(bytes);
        line.names.emplace_back(argv[i]);
        line.representable.push_back(representable);
        line.typed.push_back(typed);
        line.understood.push_back(understood);
    }
    if (reader.converter != no_converter) ::iconv_close(reader.converter);
    for (const std::string& argument : line.bytes) line.values.emplace_back(argument);
    return line;
}

}  // namespace platform
