// dayrill: writes a blank day-by-day memo for one month to standard output.
#include <optional>
#include <string_view>
#include <vector>

#include "generator/month_listing.h"
#include "platform/command_line.h"
#include "platform/local_date.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

namespace {

std::optional<generator::year_month> this_month() {
    std::optional<platform::local_date> now = platform::today();
    if (!now) return std::nullopt;
    return generator::year_month{now->year, now->month};
}

// The whole run: it ends through the usage failure or the finish.
[[noreturn]] void list(int argc, char** argv) {
    platform::command_line line = platform::read_command_line(argc, argv);
    std::vector<std::string_view> arguments;
    for (const platform::argument& argument : line) arguments.push_back(argument.bytes);
    int status = generator::list_month(arguments, this_month, platform::standard_output());
    platform::finish(status, generator::usage_text);
}

}  // namespace

int main(int argc, char** argv) { platform::run_or_fail(generator::usage_text, list, argc, argv); }
