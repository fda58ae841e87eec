// The one way either program ends after a failure: its usage text and one
// line end on standard output, then exit status 1.
#pragma once

#include <string_view>

#include "platform/text_output.h"

namespace platform {

// The usage text and its line end, on any output.
void put_usage(text_output& out, std::string_view usage_text);

[[noreturn]] void usage_failure(std::string_view usage_text);

// The usage failure's status, with nothing written: for an output that must
// be left as it was.
[[noreturn]] void refuse_output_and_fail(std::string_view usage_text);

// Runs a program's whole `run`, which ends the process itself. Too little
// memory anywhere, for the command line first of all, is the usage failure;
// so little that even the exception that says so cannot be made ends in
// std::terminate, and that too is the usage failure, not an abort.
void run_or_fail(std::string_view usage_text, void (*run)(int argc, char** argv), int argc, char** argv);

// Flushes and closes standard output and ends the process: with `status`
// when every byte was written, otherwise through the usage failure.
[[noreturn]] void finish(int status, std::string_view usage_text);

}  // namespace platform
