// A pattern is made ready for block search by choosing the two bytes of it
// that are rarest in memo text: the kernels test those first.
#include <array>
#include <string_view>

#include "finder/search/pattern_search.h"

namespace finder {

namespace {

// Rough frequency of each byte in memo text: higher is more common.
constexpr std::array<unsigned char, 256> byte_commonness = [] {
    std::array<unsigned char, 256> rank{};
    for (int b = 0; b < 256; ++b) rank[static_cast<std::size_t>(b)] = 40;
    for (int b = 0x20; b < 0x7f; ++b) rank[static_cast<std::size_t>(b)] = 100;
    const char* by_frequency = "etaoinshrdlucmfwypvbgkjqxz";
    for (int i = 0; by_frequency[i] != '\0'; ++i)
        rank[static_cast<unsigned char>(by_frequency[i])] = static_cast<unsigned char>(220 - 4 * i);
    for (char c : std::string_view(" -:0123456789/\r\n")) rank[static_cast<unsigned char>(c)] = 250;
    for (char c : std::string_view("#()END.,")) rank[static_cast<unsigned char>(c)] = 180;
    for (int b = 0x81; b <= 0x9f; ++b) rank[static_cast<std::size_t>(b)] = 120;  // lead bytes
    rank[0x82] = 240;                                                            // hiragana
    rank[0x83] = 200;                                                            // katakana
    rank[0x81] = 200;                                                            // full-width punctuation
    rank[0x93] = 190;  // 日 and others frequent in holiday names
    return rank;
}();

}  // namespace

prepared_pattern prepare_pattern(std::string_view pattern) {
    prepared_pattern p{pattern, 0, 0};
    auto rank = [&](std::size_t i) { return byte_commonness[static_cast<unsigned char>(pattern[i])]; };
    for (std::size_t i = 1; i < pattern.size(); ++i)
        if (rank(i) < rank(p.rare_offset)) p.rare_offset = i;
    p.second_offset = p.rare_offset == 0 && pattern.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (i != p.rare_offset && rank(i) < rank(p.second_offset)) p.second_offset = i;
    return p;
}

}  // namespace finder
