#include "generator/day_entry.h"

#include <array>
#include <cstring>
#include <string_view>

#include "memo_text/memo_format.h"

namespace generator {

namespace {

// printf's %d or %0Nd: a minus sign, then the digits, zeros put before them
// until the sign and digits fill the width.
char* put_decimal(char* at, int value, bool zero_padded, int width) {
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int sign = value < 0 ? 1 : 0;
    if (!zero_padded)
        for (int pad = width - count - sign; pad > 0; --pad) *at++ = ' ';
    if (value < 0) *at++ = '-';
    if (zero_padded)
        for (int pad = width - count - sign; pad > 0; --pad) *at++ = '0';
    while (count > 0) *at++ = digits[--count];
    return at;
}

// %s of the text: up to its first zero byte, as of a zero-terminated copy.
char* put_text(char* at, std::string_view text) {
    text = text.substr(0, text.find('\0'));
    if (!text.empty()) std::memcpy(at, text.data(), text.size());  // an empty view may hold no pointer
    return at + text.size();
}

// The format cut, when this file compiles, into pieces: a run of its text,
// then the conversion after it ('\0' after the last run).
struct format_piece {
    std::size_t text_at = 0, text_size = 0;
    char conversion = '\0';
    bool zero_padded = false;
    int width = 0;
};

constexpr std::string_view format = memo_text::day_entry_format;
constexpr std::size_t conversions = 5;  // year, month, day, weekday, holiday name

constexpr std::array<format_piece, conversions + 1> cut_format() {
    std::array<format_piece, conversions + 1> pieces{};
    std::size_t at = 0;
    for (format_piece& piece : pieces) {
        piece.text_at = at;
        while (at < format.size() && format[at] != '%') ++at;
        piece.text_size = at - piece.text_at;
        if (at == format.size()) break;
        piece.zero_padded = format[++at] == '0';
        for (; format[at] >= '0' && format[at] <= '9'; ++at) piece.width = piece.width * 10 + (format[at] - '0');
        piece.conversion = format[at++];
    }
    return pieces;
}

constexpr auto pieces = cut_format();
// It takes the three numbers, then the two texts, and nothing else.
static_assert(pieces[0].conversion == 'd' && pieces[1].conversion == 'd' && pieces[2].conversion == 'd');
static_assert(pieces[3].conversion == 's' && pieces[4].conversion == 's' && pieces[5].conversion == '\0');
static_assert(pieces[5].text_at + pieces[5].text_size == format.size());
// Three 16-bit numbers of at most 6 bytes, 7 + 31 bytes of text and the format's own.
static_assert(format.size() + 3 * 6 + 7 + 31 <= day_entry_capacity);

}  // namespace

// The shared format laid out here rather than by the C library's formatted
// print, which costs a run of 31 entries more than the rest of it.
std::size_t format_day_entry(const day_entry& entry, char (&text)[day_entry_capacity]) {
    const int numbers[] = {entry.year, entry.month, entry.day};
    // %s needs zero-terminated text: a weekday of at most 7 bytes, a name of at most 31.
    const std::string_view texts[] = {entry.weekday.substr(0, 7), entry.holiday_name.substr(0, 31)};
    char* at = text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const format_piece& piece = pieces[i];
        std::memcpy(at, format.data() + piece.text_at, piece.text_size);
        at += piece.text_size;
        if (piece.conversion == 'd') at = put_decimal(at, numbers[i], piece.zero_padded, piece.width);
        if (piece.conversion == 's') at = put_text(at, texts[i - 3]);
    }
    return static_cast<std::size_t>(at - text);
}

}  // namespace generator
