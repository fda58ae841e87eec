// The console's decoder of code page 932, fed in drains cut anywhere.
#include "platform/console_text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>

#include "tests/platform/cp932_cases.h"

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

std::wstring wide(const std::string& utf8) {
    std::wstring text(utf8.size(), L'\0');
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(),
                                    static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(units));
    return text;
}

TEST(console_text_test, holiday_names_cut_at_every_place) {
    const std::string line = test_support::holiday_line();
    const std::wstring expected = wide(test_support::holiday_line_shown);
    for (std::size_t cut = 0; cut <= line.size(); ++cut)
        ASSERT_EQ(decode_in_drains(line, {cut}), expected) << "cut after byte " << cut;
    std::initializer_list<std::size_t> ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(decode_in_drains(line, ones), expected);  // a byte at a time through the first names
}

TEST(console_text_test, broken_characters_and_second_bytes_that_look_like_leads) {
    for (const auto& c : test_support::broken_cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode_in_drains(c.bytes, {cut}), wide(c.shown)) << "cut after byte " << cut;
}

// The table of assigned pairs against the system's own, for every lead byte
// and second byte: one unit from a strict decode of the pair.
TEST(console_text_test, assigned_pairs_are_the_systems) {
    test_support::expect_assigned_pairs_as([](char(&pair)[2]) {
        wchar_t units[2];
        return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, pair, 2, units, 2) == 1;
    });
}

}  // namespace
