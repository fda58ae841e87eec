// The arguments as the programs compare them: bytes, in the memo's own
// code page. On POSIX systems they are argv's bytes as they stand; on
// Windows the wide command line is read and each argument converted to
// code page 932, while file names keep every character.
#pragma once

#include <string>
#include <vector>

namespace platform {

// One argument after the program's name, whole in itself: a copy of the
// command line holds no view into another.
struct argument {
    std::string bytes;          // as compared with the memo's bytes
    std::string name;           // as a file name for open_for_reading
    bool representable = true;  // false: a character has no code page 932 form
    bool typed = false;         // converted from typed text: each character may have several codes
    bool understood = true;     // false: typed text, but no converter could be opened to read it
};

using command_line = std::vector<argument>;

command_line read_command_line(int argc, char** argv);

// An argument that stands as its bytes, as a raw one from a script does.
inline argument raw_argument(const std::string& bytes) { return argument{bytes, bytes}; }

}  // namespace platform
