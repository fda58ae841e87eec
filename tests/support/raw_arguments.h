// A command line of raw arguments, each standing as its bytes and its name,
// as a script passes them: what the parsers are tested with.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/command_line.h"

namespace test_support {

// A file name of the bytes as they stand: on Windows each byte one unit,
// which keeps the ASCII names the tests compare as they are.
inline platform::file_name file_name_of(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// An argument that stands as its bytes, as a raw one from a script does.
inline platform::argument raw_argument(std::string_view bytes) {
    return platform::argument{std::string(bytes), file_name_of(bytes)};
}

inline platform::command_line raw_command_line(std::span<const std::string_view> arguments) {
    platform::command_line line;
    for (std::string_view argument : arguments) line.push_back(raw_argument(argument));
    return line;
}

}  // namespace test_support
