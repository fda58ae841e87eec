// dayrill: writes a blank day-by-day memo for one month to standard output.
#include <span>
#include <string_view>

#include "generator/arguments.h"
#include "generator/calendar.h"
#include "generator/day_entry.h"
#include "generator/holidays.h"
#include "platform/local_date.h"
#include "platform/text_output.h"
#include "platform/usage_failure.h"

namespace {

constexpr std::string_view usage_text = "\n\tA>dayrill /yNN /mNN";

void write_month(generator::year_month chosen, std::int32_t count) {
    platform::text_output& out = platform::standard_output();
    std::int16_t weekday = generator::first_weekday(count);
    for (std::int16_t day = 1; day <= generator::month_days[chosen.month]; ++day) {
        generator::day_entry entry{
            chosen.year, chosen.month, day, generator::weekday_name(weekday),
            generator::holiday_name(static_cast<std::int16_t>(chosen.month * 100 + day))};
        char text[generator::day_entry_capacity];
        std::size_t length = generator::format_day_entry(entry, text);
        platform::put_text(out, std::string_view(text, length));
        weekday = static_cast<std::int16_t>(weekday == 6 ? 0 : weekday + 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::local_date now = platform::today();
    std::string_view arguments[2];
    int given = argc > 0 ? argc - 1 : 0;
    if (given > 2) platform::usage_failure(usage_text);
    for (int i = 0; i < given; ++i) arguments[i] = argv[i + 1];
    auto chosen = generator::choose_year_month(
        std::span<const std::string_view>(arguments, static_cast<std::size_t>(given)),
        {now.year, now.month});
    if (!chosen) platform::usage_failure(usage_text);
    auto count = generator::days_before_month(chosen->year, chosen->month);
    if (!count) platform::usage_failure(usage_text);
    write_month(*chosen, *count);
    platform::finish(0, usage_text);
}
