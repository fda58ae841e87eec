// lumsift: finds the entries of a memo file whose title holds a string (/t),
// or the lines that hold it, each after its entry's date stamp (/s).
#include <span>
#include <string_view>

#include "finder/finder_arguments.h"
#include "finder/record_scan.h"
#include "platform/file_input.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

namespace {

constexpr std::string_view usage_text = "\n\tA>lumsift /[ts] str file";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) platform::usage_failure(usage_text);
    std::string_view arguments[3] = {argv[1], argv[2], argv[3]};
    auto call = finder::parse_finder_call(arguments);
    if (!call) platform::usage_failure(usage_text);
    int fd = platform::open_for_reading(call->file_name);
    if (fd < 0) platform::usage_failure(usage_text);
    finder::text_source source{platform::read_file, &fd};
    if (finder::scan_records(call->mode, call->pattern, source, platform::standard_output()) !=
        finder::scan_result::end_of_text)
        platform::usage_failure(usage_text);
    platform::finish(0, usage_text);
}
