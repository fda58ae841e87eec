// The finder's record scan written the plain way, line by line over the
// whole text: the model that the block scanner must agree with byte for byte.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "finder/scan/scan_mode.h"

namespace test_support {

// The text as the reading rules leave it: cut at the first Ctrl-Z, every CR gone.
std::string clean_text(std::string_view text);

// What the finder writes for `text`, with its CR LF line ends.
std::string scan_model(finder::scan_mode mode, std::string_view pattern, std::string_view text);

// The same with the question whether a line holds the pattern asked of `holds`.
std::string scan_model(finder::scan_mode mode, const std::function<bool(std::string_view line)>& holds,
                       std::string_view text);

// Record boundaries of a raw text: just past each empty line (one of
// nothing but CRs), in order.
std::vector<std::size_t> record_boundaries(std::string_view text);

// Where the line that holds byte `at` starts.
std::size_t line_start(std::string_view text, std::size_t at);

// Whether `out` is the model's output for the text cut at some point in
// [from, to], or for the whole text when `whole` is set: what a scan may
// write when the file changed under it.
bool is_output_of_a_prefix(std::string_view out, finder::scan_mode mode, std::string_view pattern,
                           std::string_view text, std::size_t from, std::size_t to, bool whole);

// Whether `out` is what a scan may write where one byte changed while it
// ran, `before` to `after`: the model's output for either text, or, from a
// run that failed, a prefix of one of them.
bool is_output_before_or_after(std::string_view out, bool failed, finder::scan_mode mode, std::string_view pattern,
                               std::string_view before, std::string_view after);

}  // namespace test_support
