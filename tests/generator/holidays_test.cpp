#include "generator/holidays.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/run_program.h"

namespace {

TEST(holidays_test, the_fourteen_names_in_shift_jis) {
    struct {
        std::int16_t key;
        const char* utf8;
    } cases[] = {{101, "元旦"},          {115, "成人の日"},   {211, "建国記念の日"}, {320, "春分の日"},
                 {429, "緑の日"},        {503, "憲法記念日"}, {504, "国民の祝日"},   {505, "子供の日"},
                 {915, "敬老の日"},      {923, "秋分の日"},   {1010, "体育の日"},    {1103, "文化の日"},
                 {1123, "勤労感謝の日"}, {1223, "天皇誕生日"}};
    for (auto c : cases) {
        SCOPED_TRACE(c.key);
        std::string_view name = generator::holiday_name(c.key);
        EXPECT_LE(name.size(), 12u);
        // The system's iconv: an oracle independent of the escapes in the table.
        EXPECT_EQ(test_support::iconv_from_cp932(name, "UTF-8"), c.utf8);
    }
}

// Every 16-bit key, days that no month has and negative ones included: the
// table names exactly the fourteen holidays and no other key.
TEST(holidays_test, every_other_key_is_an_ordinary_day) {
    const std::int16_t holidays[] = {101, 115, 211, 320, 429, 503, 504, 505, 915, 923, 1010, 1103, 1123, 1223};
    int named = 0;
    for (int k = INT16_MIN; k <= INT16_MAX; ++k) {
        auto key = static_cast<std::int16_t>(k);
        bool is_holiday = std::find(std::begin(holidays), std::end(holidays), key) != std::end(holidays);
        bool has_name = !generator::holiday_name(key).empty();
        ASSERT_EQ(has_name, is_holiday) << key;
        named += has_name;
    }
    EXPECT_EQ(named, 14);
}

}  // namespace
