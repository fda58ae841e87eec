#include "generator/holidays.h"

namespace generator {

namespace {

struct holiday {
    std::int16_t key;  // month * 100 + day
    std::string_view name;
};

// Names are Shift_JIS bytes, kept as escapes so no editor can re-encode them.
constexpr holiday holidays[] = {
    {101, "\x8c\xb3\x92\x55"},                                   // 元旦
    {115, "\x90\xac\x90\x6c\x82\xcc\x93\xfa"},                   // 成人の日
    {211, "\x8c\x9a\x8d\x91\x8b\x4c\x94\x4f\x82\xcc\x93\xfa"},   // 建国記念の日
    {320, "\x8f\x74\x95\xaa\x82\xcc\x93\xfa"},                   // 春分の日
    {429, "\x97\xce\x82\xcc\x93\xfa"},                           // 緑の日
    {503, "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa"},           // 憲法記念日
    {504, "\x8d\x91\x96\xaf\x82\xcc\x8f\x6a\x93\xfa"},           // 国民の祝日
    {505, "\x8e\x71\x8b\x9f\x82\xcc\x93\xfa"},                   // 子供の日
    {915, "\x8c\x68\x98\x56\x82\xcc\x93\xfa"},                   // 敬老の日
    {923, "\x8f\x48\x95\xaa\x82\xcc\x93\xfa"},                   // 秋分の日
    {1010, "\x91\xcc\x88\xe7\x82\xcc\x93\xfa"},                  // 体育の日
    {1103, "\x95\xb6\x89\xbb\x82\xcc\x93\xfa"},                  // 文化の日
    {1123, "\x8b\xce\x98\x4a\x8a\xb4\x8e\xd3\x82\xcc\x93\xfa"},  // 勤労感謝の日
    {1223, "\x93\x56\x8d\x63\x92\x61\x90\xb6\x93\xfa"},          // 天皇誕生日
};

}  // namespace

std::string_view holiday_name(std::int16_t key) {
    for (const holiday& h : holidays)
        if (h.key == key) return h.name;
    return {};
}

}  // namespace generator
