#include "finder/finder_arguments.h"

#include <utility>

namespace finder {

namespace {

std::optional<scan_mode> mode_of(const std::string& option) {
    if (option.size() < 2 || option[0] != '/') return std::nullopt;
    if (option[1] == 't') return scan_mode::title;
    if (option[1] == 's') return scan_mode::string;
    return std::nullopt;
}

// A typed character finds each of its codes; raw bytes find only
// themselves. A character with no code page 932 form never occurs in the
// file: such a pattern finds nothing. A typed pattern that no converter
// could read has no pattern: its bytes would be a guess at what was typed,
// and may find other text.
std::optional<search_pattern> pattern_of(const platform::argument& argument) {
    switch (argument.kind) {
        case platform::argument_kind::raw: return bytes_pattern(argument.bytes);
        case platform::argument_kind::typed: return typed_pattern(argument.bytes);
        case platform::argument_kind::typed_without_form: return pattern_finding_nothing();
        case platform::argument_kind::unreadable: break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<finder_call> parse_finder_call(std::span<const platform::argument> arguments) {
    if (arguments.size() != 3) return std::nullopt;
    std::optional<scan_mode> mode = mode_of(arguments[0].bytes);
    if (!mode) return std::nullopt;
    std::optional<search_pattern> pattern = pattern_of(arguments[1]);
    if (!pattern) return std::nullopt;
    return finder_call{*mode, std::move(*pattern), arguments[2].name};
}

}  // namespace finder
