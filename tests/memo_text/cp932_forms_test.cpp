// The forms table against the C library's own CP932 decoder: two codes are
// forms of one character exactly when they decode to the same text.
#include "memo_text/cp932_forms.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <map>
#include <string>
#include <vector>

namespace {

using memo_text::cp932_code;

// The code decoded to UTF-8 by iconv(3), or "" where it refuses it.
std::string decoded(iconv_t to_utf8, cp932_code code) {
    char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
    char out[16];
    char* in_at = in;
    char* out_at = out;
    std::size_t in_left = sizeof in, out_left = sizeof out;
    ::iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(to_utf8, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) || in_left != 0)
        return "";
    return std::string(out, out_at);
}

std::uint16_t group_of(unsigned code) {
    return memo_text::cp932_form_group_of(static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code));
}

// A cross-built C library run under an emulator may come without its converters.
iconv_t open_decoder() { return ::iconv_open("UTF-8", "CP932"); }

#define OPEN_DECODER_OR_SKIP(name) \
    iconv_t name = open_decoder(); \
    if (name == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no CP932 converter"

std::vector<cp932_code> every_double_byte_code() {
    std::vector<cp932_code> codes;
    for (unsigned lead = 0x81; lead <= 0xfc; ++lead) {
        if (lead >= 0xa0 && lead < 0xe0) continue;
        for (unsigned second = 0x40; second <= 0xfc; ++second)
            if (second != 0x7f) codes.push_back(static_cast<cp932_code>(lead << 8 | second));
    }
    return codes;
}

TEST(cp932_forms_test, groups_are_the_codes_the_c_library_decodes_alike) {
    OPEN_DECODER_OR_SKIP(to_utf8);
    std::map<std::string, std::vector<cp932_code>> by_text;
    std::vector<cp932_code> codes = every_double_byte_code();
    for (cp932_code code : codes)
        if (std::string text = decoded(to_utf8, code); !text.empty()) by_text[text].push_back(code);
    ::iconv_close(to_utf8);
    std::size_t grouped = 0;
    for (const auto& [text, same] : by_text) {
        for (cp932_code code : same) {
            SCOPED_TRACE(testing::Message() << std::hex << code << " " << text);
            memo_text::cp932_forms forms = memo_text::cp932_forms_of(code);
            ASSERT_EQ(std::vector<cp932_code>(forms.codes.begin(), forms.codes.begin() + forms.count), same);
            std::uint16_t group = group_of(code);
            ASSERT_EQ(group == memo_text::cp932_single_form, same.size() == 1);
            if (same.size() > 1) {
                EXPECT_EQ(memo_text::cp932_form_groups[group][0], same[0]);
            }
        }
        if (same.size() > 1) ++grouped;
    }
    EXPECT_EQ(grouped, memo_text::cp932_form_group_count);  // every group of the table was met
}

// Pairs that are no assigned character, single bytes among them, have no other form.
TEST(cp932_forms_test, any_other_pair_of_bytes_stands_alone) {
    OPEN_DECODER_OR_SKIP(to_utf8);
    for (unsigned code = 0; code <= 0xffff; ++code) {
        bool lead = (code >> 8 >= 0x81 && code >> 8 <= 0x9f) || (code >> 8 >= 0xe0 && code >> 8 <= 0xfc);
        if (lead && !decoded(to_utf8, static_cast<cp932_code>(code)).empty()) continue;
        ASSERT_EQ(group_of(code), memo_text::cp932_single_form) << code;
    }
    ::iconv_close(to_utf8);
}

}  // namespace
