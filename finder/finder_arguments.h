// The finder's command line: a mode, a pattern and a file name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "finder/scan/scan_mode.h"

namespace finder {

struct finder_call {
    scan_mode mode;
    std::string_view pattern;
    std::string_view file_name;
};

// The call the arguments make, or nothing for a usage failure: there must be
// three, the first "/t" or "/s" (bytes after the letter are ignored).
std::optional<finder_call> parse_finder_call(std::span<const std::string_view> arguments);

}  // namespace finder
