// Code page 932 text and how a person is shown it, in UTF-8: the same cases
// for the Windows console's decoder and the Unix terminal's, which keep one
// rule for a broken character (one U+FFFD, nothing after it lost).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ios>
#include <string>

#include "generator/holidays.h"
#include "memo_text/cp932_characters.h"

namespace test_support {

// The 14 holiday names, each followed by a blank, and a line end.
inline std::string holiday_line() {
    const std::int16_t keys[] = {101, 115, 211, 320, 429, 503, 504, 505, 915, 923, 1010, 1103, 1123, 1223};
    std::string line;
    for (std::int16_t key : keys) line += std::string(generator::holiday_name(key)) + " ";
    return line + "\r\n";
}

inline const std::string holiday_line_shown =
    "元旦 成人の日 建国記念の日 春分の日 緑の日 憲法記念日 国民の祝日 子供の日 敬老の日 秋分の日 "
    "体育の日 文化の日 勤労感謝の日 天皇誕生日 \r\n";

inline const std::string broken = "\xef\xbf\xbd";  // U+FFFD

struct shown_case {
    std::string bytes;
    std::string shown;
};

// A lead byte without its second byte is broken and takes nothing with it,
// wherever a drain is cut; one left at the very end is shown at the end. A
// second byte may look like a lead byte (0x9b in 憲). An unassigned pair is
// one broken character, but an ASCII second byte is then shown as itself;
// each unassigned single byte is broken too.
inline const shown_case broken_cases[] = {
    {"\x8c\r\n", broken + "\r\n"},
    {"a\x8c", "a" + broken},
    {"\x8c\x9b\x8c\x9b", "憲憲"},     // 憲憲
    {"\x8c\x8c\x9b", "血" + broken},  // 血, then a lead byte at the end
    {std::string("\x8c\0", 2), broken + std::string(1, '\0')},
    {"\xb1\xb2", "ｱｲ"},            // ｱｲ: one byte each
    {"\x85\x40x", broken + "@x"},  // an unassigned pair: its ASCII byte stays
    {":\x85"
     "ABC",
     ":" + broken + "ABC"},  // a lead byte no row follows
    {":\x88"
     "Hello",
     ":" + broken + "Hello"},
    {"\x87\x76\x84\xbf", broken + "v" + broken},   // gaps in NEC row 13 and row 8
    {"\x85\x80\xeb\xfc|", broken + broken + "|"},  // non-ASCII second bytes go with the lead
    {"\x88\xfd\x81\xff|", broken + broken + "|"},  // even bytes that are never a second byte
    {"\xee\xed\xfc\x4c"
     "a",
     broken + broken + "La"},
    {"\x80|\xa0|\xfd|\xfe|\xff", broken + "|" + broken + "|" + broken + "|" + broken + "|" + broken},
    {"\x81\x60\x5c\x7e", "～\\~"},  // ～ \ ~
    {"\xf0\x40", "\xee\x80\x80"},   // the first user-defined character, U+E000
};

// The table of assigned pairs held to a system's decoder for every lead
// byte and second byte: `whole(pair)` says whether it reads the two bytes as
// one character.
template <typename Whole>
void expect_assigned_pairs_as(Whole whole) {
    int assigned = 0;
    for (int lead = 0x81; lead <= 0xfc; ++lead) {
        for (int second = 0; second <= 0xff; ++second) {
            char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
            bool in_table = memo_text::cp932_pair_assigned(static_cast<unsigned char>(lead),
                                                           static_cast<unsigned char>(second));
            EXPECT_EQ(in_table, whole(pair)) << std::hex << lead << " " << second;
            assigned += in_table;
        }
    }
    EXPECT_EQ(assigned, 9604);
}

}  // namespace test_support
