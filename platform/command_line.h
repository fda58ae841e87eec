// The arguments as the programs compare them: bytes, in the memo's own
// code page. On POSIX systems they are argv's bytes as they stand; on
// Windows the wide command line is read and each argument converted to
// code page 932, while file names keep every character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct command_line {
    std::vector<std::string> bytes;        // each argument after the program's name
    std::vector<std::string_view> values;  // views of `bytes`, for the parsers
    std::vector<bool> representable;       // false: a character has no code page 932 form
    std::vector<bool> typed;               // converted from typed text: each character may have several codes
    std::vector<bool> understood;          // false: typed text, but no converter could be opened to read it
    std::vector<std::string> names;        // each argument as a file name for open_for_reading
};

command_line read_command_line(int argc, char** argv);

}  // namespace platform
