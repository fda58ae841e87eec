// lumsift: finds the entries of a memo file whose title holds a string (/t),
// or the lines that hold it, each after its entry's date stamp (/s).
#include <string_view>

#include "finder/finder_arguments.h"
#include "finder/scan/record_scan.h"
#include "platform/command_line.h"
#include "platform/file_input.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

namespace {

constexpr std::string_view usage_text = "\n\tA>lumsift /[ts] str file";

// The whole run: it ends through the usage failure or the finish.
[[noreturn]] void sift(int argc, char** argv) {
    auto call = finder::parse_finder_call(platform::read_command_line(argc, argv));
    if (!call) platform::usage_failure(usage_text);
    platform::input_file file = platform::open_for_reading(call->file_name);
    if (file.handle < 0) platform::usage_failure(usage_text);
    // Output into the input would feed the search its own output, without
    // end. A file, or one the system cannot tell apart, is left as it was,
    // with nothing written to it; a pipe or a terminal is told why.
    switch (platform::where_output_is(file)) {
        case platform::output_place::elsewhere: break;
        case platform::output_place::same_stream: platform::usage_failure(usage_text);
        case platform::output_place::same_file:
        case platform::output_place::unknown: platform::refuse_output_and_fail(usage_text);
    }
    finder::text_source source{platform::read_file, &file, file.regular ? platform::read_file_at : nullptr, file.size};
    if (finder::scan_records(call->mode, call->pattern, source, platform::standard_output()) != finder::scan_result::ok)
        platform::usage_failure(usage_text);
    platform::finish(0, usage_text);
}

}  // namespace

int main(int argc, char** argv) { platform::run_or_fail(usage_text, sift, argc, argv); }
