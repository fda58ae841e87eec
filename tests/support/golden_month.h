// May 1990 as dayrill writes it, from tests/golden/may1990.txt: the memo the
// tests of lumsift read, with no run of dayrill for it. dayrill's own test
// holds the program to this file byte for byte.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

inline const std::string& may_1990() {
    static const std::string bytes = [] {
        std::ifstream in(GOLDEN_DIR "/may1990.txt", std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        if (read.str().empty()) throw std::runtime_error("cannot read " GOLDEN_DIR "/may1990.txt");
        return read.str();
    }();
    return bytes;
}

}  // namespace test_support
