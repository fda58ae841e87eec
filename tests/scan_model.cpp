/*
 * Walks the cleaned text line by line, an empty line ending each record. In title mode a match in
 * a record's first line lets the whole record out; in string mode each matching line goes out
 * behind that first line's opening bytes.
 */
#include "tests/scan_model.h"

namespace test_support {

namespace {

bool contains(std::string_view pattern, std::string_view line) {
    return line.find(pattern) != std::string_view::npos;
}

}  // namespace

std::string clean_text(std::string_view text) {
    std::string clean;
    for (char c : text.substr(0, text.find('\x1a')))
        if (c != '\r') clean += c;
    return clean;
}

std::string scan_model(finder::scan_mode mode, std::string_view pattern, std::string_view text) {
    std::string clean = clean_text(text);
    std::string out;
    bool first_line = true, matched = false;
    std::string title;
    std::string_view rest = clean;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and an unterminated last line would
        // repeat forever.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.empty()) {
            if (mode == finder::scan_mode::title && matched) out += "\r\n";
            first_line = true;
            matched = false;
            continue;
        }
        // Outside title mode the line itself is cut too, so "# 1990/05/03 (Thu) -" is searched
        // only as "# 1990/05/03 ".
        if (first_line) {
            first_line = false;
            if (mode == finder::scan_mode::title) matched = contains(pattern, line);
            else title = line = line.substr(0, 13);
        }
        if (mode == finder::scan_mode::string && contains(pattern, line))
            out.append(title).append(" ").append(line).append("\r\n");
        if (mode == finder::scan_mode::title && matched) out.append(line).append("\r\n");
    }
    return out;
}

}  // namespace test_support
