#include "tests/support/capture.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/file_input.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace test_support {

namespace {

// The text as a file that the setup's faults act on.
struct piece_reader {
    std::string_view text;
    const scan_setup& setup;
    std::uint64_t recorded_size;
    std::size_t at = 0;
    std::atomic<bool> early_end_seen{false};
    std::atomic<bool> changed{false};
    std::atomic<std::uint64_t> positioned_reads{0};
};

// How many of `n` bytes from `offset` a positioned read returns: none or
// fewer where the file once ended.
std::size_t readable(piece_reader& reader, std::uint64_t offset, std::size_t n) {
    if (offset < reader.setup.early_end_at && reader.setup.early_end_at - offset < n)
        n = static_cast<std::size_t>(reader.setup.early_end_at - offset);
    else if (offset == reader.setup.early_end_at && n > 0 && !reader.early_end_seen.exchange(true))
        n = 0;
    else if (offset >= reader.setup.early_end_at && reader.setup.early_end_stays)
        n = 0;
    if (reader.setup.bytes_read != nullptr) *reader.setup.bytes_read += n;
    return n;
}

// The bytes [offset, offset + n) just copied into `into`: the changed byte
// among them once a read before has covered it.
void apply_change(piece_reader& reader, std::uint64_t offset, char* into, std::size_t n) {
    std::uint64_t at = reader.setup.change_at;
    if (at < offset || at - offset >= n) return;
    if (reader.changed.exchange(true)) into[at - offset] = reader.setup.change_to;
}

std::ptrdiff_t read_piece(void* context, char* into, std::size_t capacity) {
    auto* reader = static_cast<piece_reader*>(context);
    if (reader->at == reader->text.size() && reader->setup.fail_after_text) return -1;
    std::size_t n = std::min({capacity, reader->setup.piece_size, reader->text.size() - reader->at});
    std::memcpy(into, reader->text.data() + reader->at, n);
    apply_change(*reader, reader->at, into, n);
    reader->at += n;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t read_piece_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto* reader = static_cast<piece_reader*>(context);
    if (++reader->positioned_reads == reader->setup.empty_read_number) return 0;
    if (offset >= reader->setup.read_error_from) return -1;
    if (offset >= reader->setup.slow_from) std::this_thread::sleep_for(std::chrono::microseconds(300));
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, reader->setup.read_error_from - offset));
    // Past the end of a file that has shrunk there is nothing; a read past
    // the size the scan was told of is a fault of the scan.
    if (offset > reader->text.size()) return offset <= reader->recorded_size ? 0 : -1;
    std::size_t left = reader->text.size() - static_cast<std::size_t>(offset);
    std::size_t n = readable(*reader, offset, std::min({capacity, reader->setup.piece_size, left}));
    std::memcpy(into, reader->text.data() + offset, n);
    apply_change(*reader, offset, into, n);
    return static_cast<std::ptrdiff_t>(n);
}

bool append_to_string(void* context, const char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(bytes, size);
    return true;
}

}  // namespace

void close_file(const platform::input_file& file) {
#ifdef _WIN32
    CloseHandle(reinterpret_cast<HANDLE>(file.handle));
#else
    ::close(static_cast<int>(file.handle));
#endif
}

std::unique_ptr<platform::text_output> string_output(std::string& into) {
    // Default-initialised: the 64 KiB buffer is not zeroed for every use.
    std::unique_ptr<platform::text_output> out(new platform::text_output);
    out->drain = append_to_string;
    out->context = &into;
    return out;
}

captured_scan scan_bytes(finder::scan_mode mode, std::string_view pattern, std::string_view text,
                         const scan_setup& setup) {
    captured_scan captured{};
    auto out = string_output(captured.out);
    out->gone = setup.output_gone;
    std::uint64_t size = setup.recorded_size != UINT64_MAX ? setup.recorded_size : text.size();
    piece_reader reader{text, setup, size};
    finder::text_source source{read_piece, &reader, setup.seekable ? read_piece_at : nullptr, size};
    std::optional<temp_dir> folder;
    platform::input_file file{-1, false, 0};
    if (setup.through_file) {
        folder.emplace();
        std::string path = folder->path() + "/scan.txt";
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        file = platform::open_for_reading(path);
        source = {platform::read_file, &file, file.regular ? platform::read_file_at : nullptr, file.size};
    }
    finder::scan_options options;
    options.block_size = setup.block_size;
    options.parallel_from = setup.parallel ? 0 : UINT64_MAX;
    options.stretch_size = setup.stretch_size;
    options.threads = setup.threads;
    options.held_output = setup.held_output;
    options.forms = setup.forms;
    captured.result = file.handle < 0 && setup.through_file
                          ? finder::scan_result::read_error
                          : finder::scan_records(mode, pattern, source, *out, options);
    platform::flush(*out);
    if (file.handle >= 0) close_file(file);  // before its folder goes: Windows keeps an open file
    return captured;
}

}  // namespace test_support
