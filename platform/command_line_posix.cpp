// The command line on POSIX systems: argv holds the bytes the terminal sent,
// in the locale's character set. An argument written in that set with a
// character beyond ASCII is converted to code page 932 to be compared with
// the memo's bytes; every other argument, and every file name, stays as its
// bytes, so raw code page 932 from a script still works. The locale is
// looked at, and the converter opened, only for an argument beyond ASCII.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/command_line.h"

#include "memo_text/cp932_characters.h"
#include "platform/converter_posix.h"
#include "platform/locale_posix.h"

namespace platform {

namespace {

constexpr std::uint32_t last_character = 0x10ffff;

// An argument that stands as its bytes: a raw one, as from a script, or
// typed text that could not be read as `kind` says.
argument raw_argument(const std::string& bytes, argument_kind kind = argument_kind::raw) {
    return argument{bytes, bytes, kind};
}

bool all_ascii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Nobody types a C1 control (U+0080 to U+009F): in EUC-JP they are the
// single bytes 0x80-0x8d and 0x90-0x9f, which raw code page 932 is full of.
bool is_c1_control(std::uint32_t character) { return character >= 0x80 && character <= 0x9f; }

// A converter opened on first use; it stays closed when the system has
// none (no gconv modules), and is not asked again.
struct lazy_converter {
    bool tried = false;
    converter opened;
};

converter* converter_of(lazy_converter& lazy, const char* to, const char* from) {
    if (!lazy.tried) (void)lazy.opened.open(to, from);  // is_open() says how it went
    lazy.tried = true;
    return lazy.opened.is_open() ? &lazy.opened : nullptr;
}

// Whether EUC-JP text is whole characters with no C1 control: a byte of
// 0xa1-0xfe with one more, 0x8e with a half-width kana, 0x8f with two more.
// Read by its shape, since the locale's own decoder needs the converters too.
bool looks_euc_jp(std::string_view text) {
    auto in = [](unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; };
    for (std::size_t at = 0; at < text.size();) {
        auto b = static_cast<unsigned char>(text[at]);
        std::size_t length = b < 0x80 ? 1 : in(b, 0xa1, 0xfe) || b == 0x8e ? 2 : b == 0x8f ? 3 : 0;
        if (length == 0 || at + length > text.size()) return false;
        for (std::size_t i = 1; i < length; ++i)
            if (!in(static_cast<unsigned char>(text[at + i]), 0xa1, b == 0x8e ? 0xdf : 0xfe)) return false;
        at += length;
    }
    return true;
}

// Whether UTF-8 text is whole characters (no overlong form, no surrogate,
// nothing past U+10FFFF) with no C1 control. Read by its shape: where no
// locale was chosen the C library's own decoder knows only ASCII.
bool looks_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        auto b = static_cast<unsigned char>(text[at]);
        std::size_t length = b < 0x80                 ? 1
                             : b >= 0xc2 && b <= 0xdf ? 2
                             : b >= 0xe0 && b <= 0xef ? 3
                             : b >= 0xf0 && b <= 0xf4 ? 4
                                                      : 0;
        if (length == 0 || at + length > text.size()) return false;
        std::uint32_t character = length == 1 ? b : b & (0x3f >> (length - 1));
        for (std::size_t i = 1; i < length; ++i) {
            auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xc0) != 0x80) return false;
            character = character << 6 | (next & 0x3f);
        }
        constexpr std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        bool surrogate = character >= 0xd800 && character <= 0xdfff;
        if (character < shortest[length] || character > last_character || surrogate || is_c1_control(character))
            return false;
        at += length;
    }
    return true;
}

// Whether the text reads whole in the locale's set `set`, with no C1
// control: the guess at typed text when no converter can be opened.
bool looks_typed(const char* set, std::string_view text) {
    return std::string_view(set) == "UTF-8" ? looks_utf8(text) : looks_euc_jp(text);
}

// The characters of text in the locale's set, decoded by the converter
// (EUC-JP-MS reads the NEC row 13 that the locale's own EUC-JP lacks);
// empty when a byte belongs to no character, or one is a C1 control or a
// form past U+10FFFF (the old five- and six-byte ones among them): those
// are bytes, not typed text.
std::vector<wchar_t> typed_characters(converter& decoder, const std::string& text) {
    std::vector<wchar_t> characters;
    characters.reserve(text.size());  // a character a byte at most; only the pages written are touched
    // Converted a piece at a time, as a long pattern fills only a part; 2 KiB
    // of the stack, which a small stack limit has room for beside the rest.
    std::array<wchar_t, 512> piece;
    for (std::string_view left = text; !left.empty();) {
        conversion done = decoder.convert(left, reinterpret_cast<char*>(piece.data()), sizeof piece);
        if (done.taken == 0) return {};
        characters.insert(characters.end(), piece.begin(), piece.begin() + done.made / sizeof(wchar_t));
        left.remove_prefix(done.taken);
    }
    bool bytes = std::any_of(characters.begin(), characters.end(), [](wchar_t c) {
        auto code_point = static_cast<std::uint32_t>(c);
        return code_point > last_character || is_c1_control(code_point);
    });
    if (bytes) return {};
    return characters;
}

// The characters in code page 932, in one conversion; false when one has no
// form there. The C library's converter drops some characters (the tag
// characters) without a word: then fewer characters come out than went in.
bool characters_to_cp932(converter& encoder, const std::vector<wchar_t>& characters, std::string& into) {
    std::size_t size = characters.size() * sizeof(wchar_t);
    into.resize(characters.size() * 2);  // a character's form is one or two bytes
    conversion done = encoder.convert({reinterpret_cast<const char*>(characters.data()), size}, into.data(),
                                      into.size());
    into.resize(done.made);
    return done.taken == size && memo_text::cp932_character_count(into) == characters.size();
}

struct argument_readers {
    lazy_converter decoder;  // the locale's set to wchar_t
    lazy_converter encoder;  // wchar_t to code page 932
};

// An argument beyond ASCII in a locale whose set `set` is converted. Typed
// text that cannot be read is not taken as its bytes: they may be other
// text in code page 932, and find that.
argument read_typed(argument_readers& readers, const char* set, std::string text) {
    converter* decoder = converter_of(readers.decoder, "WCHAR_T", set);
    if (decoder == nullptr)
        return raw_argument(text, looks_typed(set, text) ? argument_kind::unreadable : argument_kind::raw);
    std::vector<wchar_t> characters = typed_characters(*decoder, text);
    if (characters.empty()) return raw_argument(text);
    converter* encoder = converter_of(readers.encoder, "CP932", "WCHAR_T");
    if (encoder == nullptr) return raw_argument(text, argument_kind::unreadable);
    std::string converted;
    if (!characters_to_cp932(*encoder, characters, converted))
        return raw_argument(text, argument_kind::typed_without_form);
    return argument{std::move(converted), std::move(text), argument_kind::typed};
}

}  // namespace

command_line read_command_line(int argc, char** argv) {
    command_line line;
    line.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);  // one allocation, not one per doubling
    argument_readers readers;
    for (int i = 1; i < argc; ++i) {
        std::string text = argv[i];
        const char* set = all_ascii(text) ? nullptr : converted_character_set();
        line.push_back(set != nullptr ? read_typed(readers, set, std::move(text)) : raw_argument(text));
    }
    return line;
}

}  // namespace platform
