// The finder's command line: a mode, a pattern and a file name.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "finder/scan/scan_mode.h"
#include "finder/search/search_pattern.h"
#include "platform/command_line.h"

namespace finder {

struct finder_call {
    scan_mode mode;
    search_pattern pattern;         // made once, for every scan of the run
    platform::file_name file_name;  // for open_for_reading
};

// The call the arguments make, or nothing for a usage failure: there must be
// three, the first "/t" or "/s" (bytes after the letter are ignored), and a
// typed pattern must have been read.
[[nodiscard]] std::optional<finder_call> parse_finder_call(std::span<const platform::argument> arguments);

}  // namespace finder
