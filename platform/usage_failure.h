// The one way either program ends after a failure: its usage text and one
// line end on standard output, then exit status 1.
#pragma once

#include <string_view>

namespace platform {

[[noreturn]] void usage_failure(std::string_view usage_text);

// Flushes standard output and ends the process: with `status` when every
// byte was written, otherwise through the usage failure.
[[noreturn]] void finish(int status, std::string_view usage_text);

}  // namespace platform
