/*
 * Builds expected scan output by cleaning the text and walking its lines, with empty lines
 * separating records. The pattern overload wraps a substring test and hands over to the predicate
 * overload, which holds the only scanning loop. The two output checks rerun that model on cut or
 * changed texts and compare bytes, while the position helpers work on raw text.
 */
#include "tests/support/scan_model.h"

#include <algorithm>

namespace test_support {

namespace {

bool contains(std::string_view pattern, std::string_view line) { return line.find(pattern) != std::string_view::npos; }

}  // namespace

std::string clean_text(std::string_view text) {
    std::string clean;
    for (char c : text.substr(0, text.find('\x1a')))
        if (c != '\r') clean += c;
    return clean;
}

std::string scan_model(finder::scan_mode mode, std::string_view pattern, std::string_view text) {
    return scan_model(
        mode, [pattern](std::string_view line) { return contains(pattern, line); }, text);
}

std::string scan_model(finder::scan_mode mode, const std::function<bool(std::string_view line)>& holds,
                       std::string_view text) {
    std::string clean = clean_text(text);
    std::string out;
    bool first_line = true, matched = false;
    std::string title;
    std::string_view rest = clean;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) {
            // Only an empty line closes a matched record with a blank line; a record ended by the
            // end of the text gets none, and repeated empty lines add nothing.
            if (mode == finder::scan_mode::title && matched) out += "\r\n";
            first_line = true;
            matched = false;
            continue;
        }
        if (first_line) {
            first_line = false;
            if (mode == finder::scan_mode::title)
                matched = holds(line);
            else
                title = line = line.substr(0, 13);
        }
        if (mode == finder::scan_mode::string && holds(line)) out.append(title).append(" ").append(line).append("\r\n");
        if (mode == finder::scan_mode::title && matched) out.append(line).append("\r\n");
    }
    return out;
}

std::vector<std::size_t> record_boundaries(std::string_view text) {
    std::vector<std::size_t> at;
    for (std::size_t start = 0, lf; (lf = text.find('\n', start)) != std::string_view::npos; start = lf + 1)
        if (text.find_first_not_of('\r', start) == lf) at.push_back(lf + 1);
    return at;
}

std::size_t line_start(std::string_view text, std::size_t at) {
    // At 0, `at - 1` would wrap and search the whole text. A line feed belongs to the line it
    // ends: in "ab\ncd", 2 gives 0 and 3 gives 3.
    std::size_t lf = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    return lf == std::string_view::npos ? 0 : lf + 1;
}

bool is_output_of_a_prefix(std::string_view out, finder::scan_mode mode, std::string_view pattern,
                           std::string_view text, std::size_t from, std::size_t to, bool whole) {
    if (whole && out == scan_model(mode, pattern, text)) return true;
    for (std::size_t cut = from; cut <= std::min(to, text.size()); ++cut)
        if (out == scan_model(mode, pattern, text.substr(0, cut))) return true;
    return false;
}

bool is_output_before_or_after(std::string_view out, bool failed, finder::scan_mode mode, std::string_view pattern,
                               std::string_view before, std::string_view after) {
    std::string from_before = scan_model(mode, pattern, before), from_after = scan_model(mode, pattern, after);
    if (!failed) return out == from_before || out == from_after;
    // Empty output from a failed run passes, being a prefix of anything.
    return from_before.starts_with(out) || from_after.starts_with(out);
}

}  // namespace test_support
