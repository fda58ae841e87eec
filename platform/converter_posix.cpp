#include "platform/converter_posix.h"

namespace platform {

converter::~converter() {
    if (handle_ != nullptr) ::iconv_close(handle_);
}

bool converter::open(const char* to, const char* from) {
    if (handle_ != nullptr) ::iconv_close(handle_);
    handle_ = ::iconv_open(to, from);
    if (handle_ == reinterpret_cast<iconv_t>(-1)) handle_ = nullptr;  // iconv's "none"
    return handle_ != nullptr;
}

conversion converter::convert(std::string_view in, char* out, std::size_t room) {
    if (handle_ == nullptr) return {};
    char* from = const_cast<char*>(in.data());  // iconv's signature; it only reads
    char* to = out;
    std::size_t in_left = in.size(), out_left = room;
    // Where it stops early, what it took and made says all: no caller reads errno.
    (void)::iconv(handle_, &from, &in_left, &to, &out_left);
    return {in.size() - in_left, room - out_left};
}

}  // namespace platform
