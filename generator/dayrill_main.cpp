// dayrill: writes a blank day-by-day memo for one month to standard output.
#include <span>
#include <string_view>

#include "generator/month_listing.h"
#include "platform/local_date.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

int main(int argc, char** argv) {
    platform::local_date now = platform::today();
    if (argc > 3) platform::usage_failure(generator::usage_text);
    std::string_view arguments[2];
    std::size_t given = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
    for (std::size_t i = 0; i < given; ++i) arguments[i] = argv[i + 1];
    int status = generator::list_month(std::span(arguments, given), {now.year, now.month},
                                       platform::standard_output());
    platform::finish(status, generator::usage_text);
}
