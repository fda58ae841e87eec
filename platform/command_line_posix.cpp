#include "platform/command_line.h"

namespace platform {

command_line read_command_line(int argc, char** argv) {
    command_line line;
    for (int i = 1; i < argc; ++i) {
        line.bytes.emplace_back(argv[i]);
        line.names.emplace_back(argv[i]);
        line.representable.push_back(true);
    }
    for (const std::string& argument : line.bytes) line.values.emplace_back(argument);
    return line;
}

}  // namespace platform
