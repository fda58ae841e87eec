// The console's decoder of code page 932, fed in drains cut anywhere.
#include "platform/console_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "generator/holidays.h"

namespace {

using platform::cp932_decoder;

// Drains of the given sizes (the rest in one), then the end of the output.
std::wstring decode_in_drains(std::string_view bytes, std::initializer_list<std::size_t> cuts) {
    cp932_decoder state;
    std::wstring text(bytes.size() + 2, L'\0');
    std::size_t units = 0;
    for (std::size_t cut : cuts) {
        units += platform::decode_cp932(state, bytes.substr(0, cut), text.data() + units);
        bytes.remove_prefix(cut);
    }
    units += platform::decode_cp932(state, bytes, text.data() + units);
    units += platform::decode_cp932_end(state, text.data() + units);
    text.resize(units);
    return text;
}

// How the system's own table shows one byte alone.
std::wstring alone(char byte) {
    wchar_t unit = 0;
    return std::wstring(&unit, static_cast<std::size_t>(MultiByteToWideChar(932, 0, &byte, 1, &unit, 1)));
}

TEST(console_text_test, holiday_names_cut_at_every_place) {
    const std::int16_t keys[] = {101, 115, 211, 320, 429, 503, 504, 505, 915, 923, 1010, 1103, 1123, 1223};
    std::string line;
    for (std::int16_t key : keys) line += std::string(generator::holiday_name(key)) + " ";
    line += "\r\n";
    const std::wstring expected =
        L"元旦 成人の日 建国記念の日 春分の日 緑の日 憲法記念日 国民の祝日 子供の日 敬老の日 秋分の日 "
        L"体育の日 文化の日 勤労感謝の日 天皇誕生日 \r\n";
    for (std::size_t cut = 0; cut <= line.size(); ++cut)
        ASSERT_EQ(decode_in_drains(line, {cut}), expected) << "cut after byte " << cut;
    std::initializer_list<std::size_t> ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(decode_in_drains(line, ones), expected);  // a byte at a time through the first names
}

// A lead byte without its second byte is shown alone and takes nothing
// with it, wherever the drain is cut; one left at the very end is shown
// at the end. A second byte that is a lead byte too (0x9b in 憲) is second.
TEST(console_text_test, broken_characters_and_second_bytes_that_look_like_leads) {
    struct {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        {"\x8c\r\n", alone('\x8c') + L"\r\n"},
        {"a\x8c", L"a" + alone('\x8c')},
        {"\x8c\x9b\x8c\x9b", L"憲憲"},                // 憲憲
        {"\x8c\x8c\x9b", L"血" + alone('\x9b')},      // 血, then a lead byte at the end
        {std::string("\x8c\0", 2), alone('\x8c') + std::wstring(1, L'\0')},
        {"\xb1\xb2", L"ｱｲ"},                            // ｱｲ: one byte each
    };
    for (const auto& c : cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode_in_drains(c.bytes, {cut}), c.expected) << "cut after byte " << cut;
}

}  // namespace
