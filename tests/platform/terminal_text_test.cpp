// The terminal's decoder of code page 932 into UTF-8, fed in drains cut anywhere.
#include "platform/terminal_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iconv.h>

#include <initializer_list>
#include <string>

#include "tests/platform/cp932_cases.h"

namespace {

std::string written;

bool collect(const char* bytes, std::size_t size) {
    written.append(bytes, size);
    return true;
}

bool refuse(const char*, std::size_t) { return false; }

// A cross-built C library run under an emulator may come without its converters.
bool has_cp932_converter() {
    iconv_t converter = ::iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    ::iconv_close(converter);
    return true;
}

#define SKIP_WITHOUT_CONVERTER() \
    if (!has_cp932_converter()) GTEST_SKIP() << "this C library has no CP932 converter"

// Drains of the given sizes (the rest in one), then the end of the output.
std::string decode_in_drains(std::string_view bytes, std::initializer_list<std::size_t> cuts) {
    platform::terminal_text text;
    EXPECT_TRUE(platform::open_terminal_text(text, "UTF-8"));
    written.clear();
    for (std::size_t cut : cuts) {
        EXPECT_TRUE(platform::write_decoded(text, bytes.substr(0, cut), collect));
        bytes.remove_prefix(cut);
    }
    EXPECT_TRUE(platform::write_decoded(text, bytes, collect));
    EXPECT_TRUE(platform::write_decoded_end(text, collect));
    return written;
}

TEST(terminal_text_test, holiday_names_cut_at_every_place) {
    SKIP_WITHOUT_CONVERTER();
    const std::string line = test_support::holiday_line();
    for (std::size_t cut = 0; cut <= line.size(); ++cut)
        ASSERT_EQ(decode_in_drains(line, {cut}), test_support::holiday_line_shown) << "cut after byte " << cut;
    std::initializer_list<std::size_t> ones = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(decode_in_drains(line, ones), test_support::holiday_line_shown);  // a byte at a time
}

TEST(terminal_text_test, broken_characters_and_second_bytes_that_look_like_leads) {
    SKIP_WITHOUT_CONVERTER();
    for (const auto& c : test_support::broken_cases)
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut)
            EXPECT_EQ(decode_in_drains(c.bytes, {cut}), c.shown) << "cut after byte " << cut;
}

// More text than the decoder's own buffer, broken characters among it, in
// one drain: nothing lost or doubled where the buffer fills.
TEST(terminal_text_test, long_drains_fill_the_buffer_many_times) {
    SKIP_WITHOUT_CONVERTER();
    std::string bytes, shown;
    for (int i = 0; i < 20000; ++i) {
        bytes += i % 7 == 0 ? "\x85\x80" : "\x8c\x9b";  // 憲 or an unassigned pair
        shown += i % 7 == 0 ? test_support::broken : "憲";
    }
    EXPECT_EQ(decode_in_drains(bytes, {}), shown);
    EXPECT_EQ(decode_in_drains(bytes, {33333}), shown);
}

// A terminal whose set lacks a character the code page assigns (ASCII has
// no kanji and no U+FFFD) shows it as one "?", as a broken one, and keeps
// the rest; many of them in one drain, across the buffer, lose nothing.
TEST(terminal_text_test, a_character_the_terminals_set_lacks_is_one_replacement) {
    SKIP_WITHOUT_CONVERTER();
    constexpr std::size_t count = 40000;
    std::string kanji;
    for (std::size_t i = 0; i < count; ++i) kanji += "\x8c\x9b";  // 憲
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"a\x8c\x9b"
         "b\x85\x40"
         "c",
         "a?b?@c"},
        {kanji + "x" + kanji, std::string(count, '?') + "x" + std::string(count, '?')},
    };
    for (const auto& c : cases) {
        platform::terminal_text text;
        ASSERT_TRUE(platform::open_terminal_text(text, "ASCII"));
        written.clear();
        EXPECT_TRUE(platform::write_decoded(text, c.bytes, collect));
        EXPECT_TRUE(platform::write_decoded_end(text, collect));
        EXPECT_EQ(written, c.shown);
    }
}

// The table of assigned pairs against the C library's decoder, for every
// lead byte and second byte.
TEST(terminal_text_test, assigned_pairs_are_the_c_librarys) {
    SKIP_WITHOUT_CONVERTER();
    iconv_t converter = ::iconv_open("UTF-8", "CP932");
    test_support::expect_assigned_pairs_as([&](char(&pair)[2]) {
        char out[8];
        char *in = pair, *made = out;
        std::size_t in_left = 2, out_left = sizeof out;
        bool decodes = ::iconv(converter, &in, &in_left, &made, &out_left) != static_cast<std::size_t>(-1) &&
                       in_left == 0;
        ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // One character, not two single bytes (ｱｲ): one UTF-8 lead byte in what came out.
        auto starts = std::count_if(out, made, [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; });
        return decodes && starts == 1;
    });
    ::iconv_close(converter);
}

TEST(terminal_text_test, a_failed_write_is_reported) {
    SKIP_WITHOUT_CONVERTER();
    platform::terminal_text text;
    ASSERT_TRUE(platform::open_terminal_text(text, "UTF-8"));
    EXPECT_FALSE(platform::write_decoded(text, "abc", refuse));
    EXPECT_TRUE(platform::write_decoded(text, "\x8c", refuse));  // held: nothing written yet
    EXPECT_FALSE(platform::write_decoded_end(text, refuse));
}

}  // namespace
