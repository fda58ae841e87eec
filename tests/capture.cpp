/*
 * Runs a scan over text held in memory and collects what it prints in a string. The scan pulls its
 * input through read_piece, and its output drains into the captured string.
 */
#include "tests/capture.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace test_support {

namespace {

struct piece_reader {
    std::string_view rest;
    std::size_t piece_size;
};

std::ptrdiff_t read_piece(void* context, char* into, std::size_t capacity) {
    auto* reader = static_cast<piece_reader*>(context);
    // With 10 bytes left, a piece_size of 4 and ample capacity, the calls return 4, 4, 2, then 0.
    std::size_t n = std::min({capacity, reader->piece_size, reader->rest.size()});
    std::memcpy(into, reader->rest.data(), n);
    reader->rest.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

bool append_to_string(void* context, const char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(bytes, size);
    return true;
}

}  // namespace

std::unique_ptr<platform::text_output> string_output(std::string& into) {
    // Default-initialised: the 64 KiB buffer is not zeroed for every use.
    std::unique_ptr<platform::text_output> out(new platform::text_output);
    out->drain = append_to_string;
    // Only the address is kept, so `into` must outlive the output.
    out->context = &into;
    return out;
}

captured_scan scan_bytes(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                         std::size_t piece_size) {
    captured_scan captured{};
    auto out = string_output(captured.out);
    piece_reader reader{text, piece_size};
    captured.result = finder::scan_records(mode, pattern, {read_piece, &reader}, *out);
    // Bytes still in the buffer reach `captured.out` only through this drain.
    platform::flush(*out);
    return captured;
}

}  // namespace test_support
