// The arguments as the programs compare them: bytes, in the memo's own
// code page. On POSIX systems they are argv's bytes as they stand; on
// Windows the wide command line is read and each argument converted to
// code page 932, while file names stay wide and keep every character.
#pragma once

#include <string>
#include <vector>

#include "platform/file_input.h"

namespace platform {

// What an argument was read as.
enum class argument_kind {
    raw,                 // its bytes as they stand: ASCII, or bytes that are no typed text
    typed,               // converted from typed text: each character may have several codes
    typed_without_form,  // typed text with a character that has no code page 932 form
    unreadable,          // typed text, but no converter could be opened to read it
};

// One argument after the program's name, whole in itself: a copy of the
// command line holds no view into another.
struct argument {
    std::string bytes;  // as compared with the memo's bytes; only a guess for the last two kinds
    file_name name;     // as a file name for open_for_reading
    argument_kind kind = argument_kind::raw;
};

using command_line = std::vector<argument>;

command_line read_command_line(int argc, char** argv);

}  // namespace platform
