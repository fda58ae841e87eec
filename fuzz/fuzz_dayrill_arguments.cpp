// The generator's run on arbitrary one- and two-argument command lines: it
// must write exactly the usage text and return 1, or list a month whose every
// header parses back to its year, month and day, with weekdays in turn.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "generator/month_listing.h"
#include "tests/support/capture.h"
#include "tests/support/memo_bytes.h"

namespace {

const char* const weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

int weekday_index(std::string_view name) {
    for (int i = 0; i < 7; ++i)
        if (name == weekdays[i]) return i;
    std::abort();
}

// Every entry: "# Y/MM/DD (Www) " + 39 hyphens, then ":name", ":", ":", "END", "".
void check_listing(const std::string& out) {
    std::size_t at = 0;
    int day = 0, previous_weekday = -1, year = 0, month = 0;
    while (at < out.size()) {
        std::size_t header_end = out.find("\r\n", at);
        if (header_end == std::string::npos) std::abort();
        std::string header = out.substr(at, header_end - at);
        int y, m, d, used = 0;
        char name[4] = {};
        if (std::sscanf(header.c_str(), "# %d/%2d/%2d (%3c) %n", &y, &m, &d, name, &used) != 4) std::abort();
        if (header.substr(static_cast<std::size_t>(used)) != std::string(39, '-')) std::abort();
        if (day == 0) year = y, month = m;
        if (y != year || m != month || d != ++day || m < 1 || m > 12) std::abort();
        int weekday = weekday_index(name);
        if (previous_weekday >= 0 && weekday != (previous_weekday + 1) % 7) std::abort();
        previous_weekday = weekday;
        std::size_t entry_end = out.find("\r\n:\r\n:\r\nEND\r\n\r\n", header_end);
        if (entry_end == std::string::npos || out[header_end + 2] != ':') std::abort();
        at = entry_end + 15;
    }
    if (day < 28 || day > 31) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first zero byte splits two arguments; without one there is one.
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t split = input.find('\0');
    std::string_view arguments[2] = {input.substr(0, split), {}};
    std::size_t count = 1;
    if (split != std::string_view::npos) {
        arguments[1] = input.substr(split + 1);
        arguments[1] = arguments[1].substr(0, arguments[1].find('\0'));  // argv strings hold no NUL
        count = 2;
    }
    std::string out;
    auto text = test_support::string_output(out);
    auto december_2026 = [] { return std::optional<generator::year_month>{{2026, 12}}; };
    int status = generator::list_month(std::span<const std::string_view>(arguments, count), december_2026, *text);
    (void)platform::flush(*text);  // into a string: nothing to fail
    if (status == 1) {
        if (out != test_support::dayrill_usage) std::abort();
    } else if (status != 0) {
        std::abort();
    } else {
        check_listing(out);
    }
    return 0;
}
