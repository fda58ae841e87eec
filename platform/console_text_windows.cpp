// Runs of whole characters go to the system's code page 932 table, which is
// asked to refuse what it cannot map; a run it refuses is decoded one
// character at a time, so only the broken character becomes U+FFFD.
#include <windows.h>

#include "platform/console_text.h"

#include "memo_text/cp932_characters.h"

namespace platform {

namespace {

using memo_text::cp932_single_byte_assigned;
using memo_text::first_cp932_character;

constexpr UINT shift_jis = 932;
constexpr wchar_t replacement = 0xfffd;

// Every character gives one unit: code page 932 has no surrogate pairs.
int decode_strictly(std::string_view bytes, wchar_t* into) {
    return MultiByteToWideChar(shift_jis, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), into,
                               static_cast<int>(bytes.size()));
}

bool single_byte_broken(std::string_view character) {
    return character.size() == 1 && !cp932_single_byte_assigned(static_cast<unsigned char>(character[0]));
}

std::size_t decode_each(std::string_view bytes, wchar_t* into) {
    std::size_t units = 0;
    while (!bytes.empty()) {
        std::string_view character = first_cp932_character(bytes);
        if (single_byte_broken(character) || decode_strictly(character, into + units) != 1) into[units] = replacement;
        ++units;
        bytes.remove_prefix(character.size());
    }
    return units;
}

// The system's table gives a few single bytes (0x80, 0xa0, 0xfd to 0xff)
// characters of its own: a run holding one, or a lone lead byte, is decoded
// one character at a time.
std::size_t decode_run(std::string_view bytes, wchar_t* into) {
    if (bytes.empty()) return 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::string_view character = first_cp932_character(bytes.substr(at));
        if (single_byte_broken(character)) return decode_each(bytes, into);
        at += character.size();
    }
    int units = decode_strictly(bytes, into);
    return units > 0 ? static_cast<std::size_t>(units) : decode_each(bytes, into);
}

}  // namespace

std::size_t decode_cp932(cp932_decoder& state, std::string_view bytes, wchar_t* into) {
    char front[2];
    cp932_drain drain = split_drain(state, bytes, front);
    std::size_t units = decode_run(drain.front, into);
    return units + decode_run(drain.whole, into + units);
}

std::size_t decode_cp932_end(cp932_decoder& state, wchar_t* into) {
    char byte = 0;
    return decode_run(release_held(state, byte), into);
}

}  // namespace platform
