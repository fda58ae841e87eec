/*
 * Settles the year and month from the arguments, counts the days before that month and derives its
 * first weekday from that count. If either of the first two steps gives no value, the usage text
 * is written instead of entries.
 */
#include "generator/month_listing.h"

#include "generator/calendar.h"
#include "generator/day_entry.h"
#include "generator/holidays.h"
#include "platform/usage_failure.h"

namespace generator {

namespace {

void write_days(year_month chosen, std::int32_t count, platform::text_output& out) {
    std::int16_t weekday = first_weekday(count);
    for (std::int16_t day = 1; day <= month_days[chosen.month] && !out.failed; ++day) {
        // Holidays are looked up by month times 100 plus day, so 3 November is 1103.
        day_entry entry{chosen.year, chosen.month, day, weekday_name(weekday),
                        holiday_name(static_cast<std::int16_t>(chosen.month * 100 + day))};
        char text[day_entry_capacity];
        platform::put_text(out, std::string_view(text, format_day_entry(entry, text)));
        weekday = static_cast<std::int16_t>(weekday == 6 ? 0 : weekday + 1);
    }
}

}  // namespace

int list_month(std::span<const std::string_view> arguments, clock_fn today, platform::text_output& out) {
    auto chosen = choose_year_month(arguments, today);
    // Every check comes before the first entry: a bad call lists nothing.
    auto count = chosen ? days_before_month(chosen->year, chosen->month) : std::nullopt;
    if (!count) {
        platform::put_usage(out, usage_text);
        return 1;
    }
    // A write that fails midway still ends in 0; the failure shows in out.failed.
    write_days(*chosen, *count, out);
    return 0;
}

}  // namespace generator
