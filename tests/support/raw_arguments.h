// A command line of raw arguments, each standing as its bytes and its name,
// as a script passes them: what the parsers are tested with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/command_line.h"

namespace test_support {

inline platform::command_line raw_command_line(std::span<const std::string_view> arguments) {
    platform::command_line line;
    for (std::string_view argument : arguments) line.push_back(platform::raw_argument(std::string(argument)));
    return line;
}

}  // namespace test_support
