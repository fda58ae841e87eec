// The finder's record scan written the plain way, line by line over the
// whole text: the model that the block scanner must agree with byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "finder/scan/scan_mode.h"

namespace test_support {

// The text as the reading rules leave it: cut at the first Ctrl-Z, every CR gone.
std::string clean_text(std::string_view text);

// What the finder writes for `text`, with its CR LF line ends.
std::string scan_model(finder::scan_mode mode, std::string_view pattern, std::string_view text);

}  // namespace test_support
