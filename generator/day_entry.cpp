#include "generator/day_entry.h"

#include <cstring>

namespace generator {

namespace {

// printf's %d (width 0) or %02d (width 2): a minus sign, then the digits,
// zeros put before them until the sign and digits fill the width.
char* put_decimal(char* at, int value, int width) {
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *at++ = '-';
    for (int pad = width - count - (value < 0 ? 1 : 0); pad > 0; --pad) *at++ = '0';
    while (count > 0) *at++ = digits[--count];
    return at;
}

// %s of the text copied into a zero-terminated area of `area` bytes: at
// most area - 1 bytes, up to the first zero byte.
char* put_text_as_string(char* at, std::string_view text, std::size_t area) {
    text = text.substr(0, area - 1);
    text = text.substr(0, text.find('\0'));
    if (!text.empty()) std::memcpy(at, text.data(), text.size());  // an empty view may hold no pointer
    return at + text.size();
}

char* put_literal(char* at, std::string_view literal) {
    std::memcpy(at, literal.data(), literal.size());
    return at + literal.size();
}

}  // namespace

// The bytes of memo_text::day_entry_format written by hand: the C library's
// formatted print costs a run of 31 entries more than the rest of it.
std::size_t format_day_entry(const day_entry& entry, char (&text)[day_entry_capacity]) {
    // Three numbers of at most 6 bytes, 7 + 31 bytes of text and 60 of the layout: the area always holds it.
    char* at = put_literal(text, "# ");
    at = put_decimal(at, entry.year, 0);
    at = put_literal(at, "/");
    at = put_decimal(at, entry.month, 2);
    at = put_literal(at, "/");
    at = put_decimal(at, entry.day, 2);
    at = put_literal(at, " (");
    at = put_text_as_string(at, entry.weekday, 8);
    at = put_literal(at, ") ---------------------------------------\n:");
    at = put_text_as_string(at, entry.holiday_name, 32);
    at = put_literal(at, "\n:\n:\nEND\n\n");
    return static_cast<std::size_t>(at - text);
}

}  // namespace generator
