#include "finder/finder_arguments.h"

namespace finder {

namespace {

std::optional<scan_mode> mode_of(const std::string& option) {
    if (option.size() < 2 || option[0] != '/') return std::nullopt;
    if (option[1] == 't') return scan_mode::title;
    if (option[1] == 's') return scan_mode::string;
    return std::nullopt;
}

// A character with no code page 932 form never occurs in the file: such a
// pattern finds nothing, as one that holds a line end. A typed character
// finds each of its codes; raw bytes find only themselves.
finder_pattern pattern_of(const platform::argument& argument) {
    bool has_forms = argument.kind != platform::argument_kind::typed_without_form;
    finder_pattern pattern{has_forms ? argument.bytes : "\n", {}};
    if (argument.kind == platform::argument_kind::typed) pattern.forms = forms_of_pattern(pattern.bytes);
    return pattern;
}

}  // namespace

std::optional<finder_call> parse_finder_call(std::span<const platform::argument> arguments) {
    if (arguments.size() != 3) return std::nullopt;
    std::optional<scan_mode> mode = mode_of(arguments[0].bytes);
    // A typed pattern that no converter can read: its bytes would be a guess
    // at what was typed, and may find other text.
    if (!mode || arguments[1].kind == platform::argument_kind::unreadable) return std::nullopt;
    return finder_call{*mode, pattern_of(arguments[1]), arguments[2].name};
}

}  // namespace finder
