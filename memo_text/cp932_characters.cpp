#include "memo_text/cp932_characters.h"

#include <array>
#include <cstdint>

#include "memo_text/cp932_forms.h"

namespace memo_text {

namespace {

// Every assigned double-byte code, as runs in code order (Microsoft's
// table; the user-defined rows 0xf040-0xf9fc are assigned too). Codes
// between two runs, and those whose second byte cannot be one, are not.
constexpr struct {
    std::uint16_t first, last;
} assigned_runs[] = {
    {0x8140, 0x81ac}, {0x81b8, 0x81bf}, {0x81c8, 0x81ce}, {0x81da, 0x81e8}, {0x81f0, 0x81f7}, {0x81fc, 0x81fc},
    {0x824f, 0x8258}, {0x8260, 0x8279}, {0x8281, 0x829a}, {0x829f, 0x82f1}, {0x8340, 0x8396}, {0x839f, 0x83b6},
    {0x83bf, 0x83d6}, {0x8440, 0x8460}, {0x8470, 0x8491}, {0x849f, 0x84be}, {0x8740, 0x875d}, {0x875f, 0x8775},
    {0x877e, 0x879c}, {0x889f, 0x9872}, {0x989f, 0xeaa4}, {0xed40, 0xeeec}, {0xeeef, 0xeefc}, {0xf040, 0xfc4b},
};

// One bit per code from 0x8100 to 0xfcff, so the walk over a drain looks
// each pair up at once.
constexpr std::size_t first_code = 0x8100, code_count = 0xfd00 - first_code;
using assigned_bits = std::array<std::uint64_t, code_count / 64>;

constexpr assigned_bits make_assigned_bits() {
    assigned_bits bits{};
    for (const auto& run : assigned_runs)
        for (std::size_t code = run.first; code <= run.last; ++code)
            if (is_cp932_lead_byte(code >> 8 & 0xff) && is_cp932_second_byte(code & 0xff))
                bits[(code - first_code) / 64] |= std::uint64_t{1} << ((code - first_code) % 64);
    return bits;
}

constexpr assigned_bits assigned = make_assigned_bits();

// The look-ups, inline for the loops below.
inline bool pair_assigned(unsigned char lead, unsigned char second) {
    if (!is_cp932_lead_byte(lead)) return false;
    std::size_t i = (std::size_t{lead} << 8 | second) - first_code;
    return (assigned[i / 64] >> (i % 64) & 1) != 0;
}

// A pair that is no character is one broken character, unless its second
// byte is ASCII: that byte is then a character of its own, and not lost.
// A non-ASCII byte always goes with the lead byte before it.
inline std::size_t character_length(const char* at, std::size_t left) {
    auto lead = static_cast<unsigned char>(at[0]);
    if (!is_cp932_lead_byte(lead)) return 1;
    if (left == 1) return 0;
    auto second = static_cast<unsigned char>(at[1]);
    if (second >= 0x80) return 2;  // assigned or not (0xfd-0xff are no second byte at all)
    return pair_assigned(lead, second) ? 2 : 1;
}

}  // namespace

bool cp932_pair_assigned(unsigned char lead, unsigned char second) { return pair_assigned(lead, second); }

std::size_t cp932_character_length(std::string_view bytes) { return character_length(bytes.data(), bytes.size()); }

std::string_view first_cp932_character(std::string_view bytes) {
    return bytes.substr(0, cp932_character_length(bytes) == 2 ? 2 : 1);
}

// One loop with the look-ups inline: a typed pattern may have tens of thousands of characters.
std::size_t cp932_character_count(std::string_view bytes) {
    std::size_t count = 0;
    for (const char *at = bytes.data(), *end = at + bytes.size(); at != end; ++count)
        at += character_length(at, static_cast<std::size_t>(end - at)) == 2 ? 2 : 1;
    return count;
}

bool cp932_single_byte_assigned(unsigned char byte) { return byte < 0x80 || (byte >= 0xa1 && byte <= 0xdf); }

cp932_cut cut_at_broken(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::string_view character = first_cp932_character(bytes.substr(at));
        bool is_whole = character.size() == 2 ? cp932_pair_assigned(static_cast<unsigned char>(character[0]),
                                                                    static_cast<unsigned char>(character[1]))
                                              : cp932_single_byte_assigned(static_cast<unsigned char>(character[0]));
        if (!is_whole) return {bytes.substr(0, at), character};
        at += character.size();
    }
    return {bytes, {}};
}

}  // namespace memo_text
