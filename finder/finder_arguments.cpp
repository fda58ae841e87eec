#include "finder/finder_arguments.h"

namespace finder {

std::optional<finder_call> parse_finder_call(std::span<const std::string_view> arguments) {
    if (arguments.size() != 3) return std::nullopt;
    std::string_view mode = arguments[0];
    if (mode.size() < 2 || mode[0] != '/') return std::nullopt;
    if (mode[1] == 't') return finder_call{scan_mode::title, arguments[1], arguments[2]};
    if (mode[1] == 's') return finder_call{scan_mode::string, arguments[1], arguments[2]};
    return std::nullopt;
}

}  // namespace finder
