// One iconv(3) converter between two character sets, opened once and closed
// once by its owner: the only code that calls iconv.
#pragma once

#include <cstddef>
#include <iconv.h>
#include <string_view>

namespace platform {

// What one conversion took from the front of its input and made.
struct conversion {
    std::size_t taken = 0;
    std::size_t made = 0;
};

class converter {
public:
    constexpr converter() = default;  // none yet: open() makes one
    ~converter();
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    // Opens a converter from `from` to `to` (iconv's names); false when the
    // system has none, as where its modules are missing.
    [[nodiscard]] bool open(const char* to, const char* from);
    bool is_open() const { return handle_ != nullptr; }

    // Converts the front of `in` into `out` (room for `room` bytes). It stops
    // early where `out` is full, and at a character it cannot convert or
    // that `in` ends inside: what it took is then less than `in`.
    [[nodiscard]] conversion convert(std::string_view in, char* out, std::size_t room);

private:
    iconv_t handle_ = nullptr;
};

}  // namespace platform
