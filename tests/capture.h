// Runs the record scan on bytes in memory, read in pieces of a chosen size,
// and returns what it wrote.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "finder/record_scan.h"

namespace test_support {

struct captured_scan {
    finder::scan_result result;
    std::string out;
};

// A text output whose drained bytes are appended to `into`; flush it before
// reading `into`.
std::unique_ptr<platform::text_output> string_output(std::string& into);

captured_scan scan_bytes(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                         std::size_t piece_size = 1 << 20);

}  // namespace test_support
