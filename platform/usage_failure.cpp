#include "platform/usage_failure.h"

#include <cstdlib>
#include <exception>
#include <new>

namespace platform {

namespace {

std::string_view usage_at_terminate;  // set before the handler can run

[[noreturn]] void fail_instead_of_aborting() { usage_failure(usage_at_terminate); }

}  // namespace

void put_usage(text_output& out, std::string_view usage_text) {
    put_text(out, usage_text);
    put_line_end(out);
}

void usage_failure(std::string_view usage_text) {
    text_output& out = standard_output();
    // After a failed write the output is dead: the text is dropped, status stays 1.
    put_usage(out, usage_text);
    (void)flush(out);
    std::exit(1);
}

void refuse_output_and_fail(std::string_view usage_text) {
    fail(standard_output());  // a dead output drops the usage text too
    usage_failure(usage_text);
}

void run_or_fail(std::string_view usage_text, void (*run)(int argc, char** argv), int argc, char** argv) {
    usage_at_terminate = usage_text;
    std::set_terminate(fail_instead_of_aborting);
    try {
        run(argc, argv);
    } catch (const std::bad_alloc&) {
        usage_failure(usage_text);
    }
}

void finish(int status, std::string_view usage_text) {
    if (!flush_and_close(standard_output(), close_standard_output)) usage_failure(usage_text);
    std::exit(status);
}

}  // namespace platform
