// Bytes several tests expect: the usage texts as they reach the terminal,
// and Shift_JIS names, as escapes with the characters beside them.
#pragma once

#include <string>

namespace test_support {

inline const std::string dayrill_usage = "\r\n\tA>dayrill /yNN /mNN\r\n";
inline const std::string lumsift_usage = "\r\n\tA>lumsift /[ts] str file\r\n";

inline const std::string kenpo_kinenbi = "\x8c\x9b\x96\x40\x8b\x4c\x94\x4f\x93\xfa";  // 憲法記念日
inline const std::string kenpo = "\x8c\x9b\x96\x40";                                  // 憲法
inline const std::string kaigi = "\x89\xef\x8b\x63";                                  // 会議

}  // namespace test_support
