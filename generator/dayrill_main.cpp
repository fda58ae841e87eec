// dayrill: writes a blank day-by-day memo for one month to standard output.
#include <exception>
#include <new>
#include <optional>

#include "generator/month_listing.h"
#include "platform/command_line.h"
#include "platform/local_date.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

namespace {

// The whole run: it ends through the usage failure or the finish.
[[noreturn]] void list(int argc, char** argv) {
    // The clock is read on every run; its date is used only when the
    // arguments leave the year or the month unset.
    std::optional<platform::local_date> now = platform::today();
    std::optional<generator::year_month> today;
    if (now) today = generator::year_month{now->year, now->month};
    platform::command_line arguments = platform::read_command_line(argc, argv);
    if (arguments.values.size() > 2) platform::usage_failure(generator::usage_text);
    int status = generator::list_month(arguments.values, today, platform::standard_output());
    platform::finish(status, generator::usage_text);
}

}  // namespace

// So little memory that even the exception that says so cannot be made
// ends in std::terminate: that too is the usage failure, not an abort.
[[noreturn]] void fail_instead_of_aborting() { platform::usage_failure(generator::usage_text); }

int main(int argc, char** argv) {
    std::set_terminate(fail_instead_of_aborting);
    // Too little memory anywhere, for the command line first of all: the usage failure.
    try {
        list(argc, argv);
    } catch (const std::bad_alloc&) {
        platform::usage_failure(generator::usage_text);
    }
}
