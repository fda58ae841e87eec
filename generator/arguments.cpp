/*
 * Turns the command line into a year and month in two stages: options are parsed into optional
 * values first, and only a gap left by them makes the clock be read.
 */
#include "generator/arguments.h"

namespace generator {

namespace {

bool is_c_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

std::int16_t read_decimal(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && is_c_space(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    // Unsigned 16-bit arithmetic wraps exactly as the low 16 bits of any length.
    std::uint16_t value = 0;
    // The digits 70000 end as 4464, and 40000 as -25536 after the signed cast.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(text[at] - '0'));
    if (negative) value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

std::int16_t full_year(std::int16_t year) { return year < 100 ? static_cast<std::int16_t>(year + 1900) : year; }

std::optional<year_month> choose_year_month(std::span<const std::string_view> arguments, clock_fn today) {
    // The count includes arguments that are skipped below, so a lone /y26 fails while /y26 with a
    // plain word passes.
    if (arguments.size() != 0 && arguments.size() != 2) return std::nullopt;
    std::optional<std::int16_t> year, month;
    for (std::string_view option : arguments) {
        if (!option.starts_with('/')) continue;  // not an option: skipped
        char letter = option.size() > 1 ? option[1] : '\0';
        // A lone slash has size 1, and substr(2) would throw on it; it reads as 0 and then fails
        // on its '\0' letter.
        std::int16_t value = read_decimal(option.substr(option.size() > 1 ? 2 : 1));
        if (letter == 'm')
            month = value;
        else if (letter == 'y')
            year = full_year(value);
        else
            return std::nullopt;
    }
    if (year && month) return year_month{*year, *month};
    std::optional<year_month> now = today();
    if (!now) return std::nullopt;
    return year_month{year ? *year : now->year, month ? *month : now->month};
}

}  // namespace generator
