#include "tests/support/capture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "finder/scan/parallel_scan.h"
#include "platform/file_input.h"
#include "tests/support/temp_dir.h"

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
    std::string* out = nullptr;  // what the scan writes
    // The latch for the bytes from `held_from` on, and the thread that read before there.
    // A mutex and a condition variable: atomic waits can lose their wake-ups on MinGW.
    std::mutex held_lock{};
    std::condition_variable held_given{};
    bool held_bytes_given = false;  // guarded by held_lock
    std::atomic<std::thread::id> read_before{};
};

// Long enough for any scheduler, short enough that a hang names itself
// well inside the test's own time limit.
constexpr std::chrono::seconds held_read_deadline{60};

void give_held_bytes(piece_reader& reader) {
    {
        std::lock_guard<std::mutex> hold(reader.held_lock);
        reader.held_bytes_given = true;
    }
    reader.held_given.notify_all();
}

void wait_for_held_bytes(piece_reader& reader) {
    std::unique_lock<std::mutex> hold(reader.held_lock);
    if (reader.held_given.wait_for(hold, held_read_deadline, [&] { return reader.held_bytes_given; })) return;
    std::fprintf(stderr, "a held read waited %lld s for the scan's first output, which never came\n",
                 static_cast<long long>(held_read_deadline.count()));
    std::abort();
}

// A positioned read from `offset`: from `held_from` on it waits until the
// scan has written something, unless its thread is the one that read before
// there, which lets every read go.
void wait_while_held(piece_reader& reader, std::uint64_t offset) {
    if (offset < reader.setup.faults.held_from) {
        std::thread::id none{};
        reader.read_before.compare_exchange_strong(none, std::this_thread::get_id());
        return;
    }
    if (reader.read_before.load() == std::this_thread::get_id()) give_held_bytes(reader);
    wait_for_held_bytes(reader);
}

// How many of `n` bytes from `offset` a positioned read returns: none or
// fewer where the file once ended.
std::size_t readable(piece_reader& reader, std::uint64_t offset, std::size_t n) {
    const file_faults& faults = reader.setup.faults;
    if (offset < faults.early_end_at && faults.early_end_at - offset < n)
        n = static_cast<std::size_t>(faults.early_end_at - offset);
    else if ((offset == faults.early_end_at && n > 0 && !reader.early_end_seen.exchange(true)) ||
             (offset >= faults.early_end_at && faults.early_end_stays))
        n = 0;
    if (reader.setup.reader.bytes_read != nullptr) *reader.setup.reader.bytes_read += n;
    return n;
}

// The bytes [offset, offset + n) just copied into `into`: the changed byte
// among them once a read before has covered it.
void apply_change(piece_reader& reader, std::uint64_t offset, char* into, std::size_t n) {
    std::uint64_t at = reader.setup.faults.change_at;
    if (at < offset || at - offset >= n) return;
    if (reader.changed.exchange(true)) into[at - offset] = reader.setup.faults.change_to;
}

std::ptrdiff_t read_piece(void* context, char* into, std::size_t capacity) {
    auto* reader = static_cast<piece_reader*>(context);
    const reader_setup& setup = reader->setup.reader;
    if (reader->at == reader->text.size() && setup.fail_after_text) return -1;
    std::size_t n = std::min({capacity, setup.piece_size, reader->text.size() - reader->at});
    std::memcpy(into, reader->text.data() + reader->at, n);
    apply_change(*reader, reader->at, into, n);
    reader->at += n;
    return static_cast<std::ptrdiff_t>(n);
}

std::ptrdiff_t read_piece_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    auto* reader = static_cast<piece_reader*>(context);
    const file_faults& faults = reader->setup.faults;
    if (++reader->positioned_reads == faults.empty_read_number) return 0;
    if (offset >= faults.read_error_from) return -1;
    wait_while_held(*reader, offset);
    capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, faults.read_error_from - offset));
    // Past the end of a file that has shrunk there is nothing; a read past
    // the size the scan was told of is a fault of the scan.
    if (offset > reader->text.size()) return offset <= reader->recorded_size ? 0 : -1;
    std::size_t left = reader->text.size() - static_cast<std::size_t>(offset);
    std::size_t n = readable(*reader, offset, std::min({capacity, reader->setup.reader.piece_size, left}));
    std::memcpy(into, reader->text.data() + offset, n);
    apply_change(*reader, offset, into, n);
    return static_cast<std::ptrdiff_t>(n);
}

bool append_to_string(void* context, const char* bytes, std::size_t size) {
    static_cast<std::string*>(context)->append(bytes, size);
    return true;
}

// The scan's output: the first bytes written let the held reads go.
bool append_to_reader(void* context, const char* bytes, std::size_t size) {
    auto* reader = static_cast<piece_reader*>(context);
    if (size >
        reader->setup.output_fails_past - std::min<std::uint64_t>(reader->out->size(), reader->setup.output_fails_past))
        return false;
    reader->out->append(bytes, size);
    if (size > 0) give_held_bytes(*reader);
    return true;
}

}  // namespace

bool in_stretches(const scan_setup& setup) {
    // Asked as the scan asks it, of a source that can go back, whose size does not count.
    finder::text_source seekable{read_piece, nullptr, read_piece_at, 0};
    return setup.options.parallel_from == always_parallel && finder::scans_in_parallel(seekable, setup.options);
}

std::unique_ptr<platform::text_output> string_output(std::string& into) {
    // Default-initialised: the 1 MiB buffer is not zeroed for every use.
    std::unique_ptr<platform::text_output> out(new platform::text_output);
    out->drain = append_to_string;
    out->context = &into;
    return out;
}

captured_scan scan_bytes(finder::scan_mode mode, const finder::search_pattern& pattern, std::string_view text,
                         const scan_setup& setup) {
    captured_scan captured{};
    std::uint64_t size = setup.faults.recorded_size != UINT64_MAX ? setup.faults.recorded_size : text.size();
    piece_reader reader{text, setup, size};
    reader.out = &captured.out;
    auto out = string_output(captured.out);
    platform::retarget(*out, append_to_reader, &reader);
    out->gone = setup.output_gone;
    finder::text_source source{read_piece, &reader, setup.reader.seekable ? read_piece_at : nullptr, size};
    std::optional<temp_dir> folder;
    platform::input_file file{-1, false, 0};
    if (setup.reader.through_file) {
        folder.emplace();
        std::filesystem::path path = std::filesystem::path(folder->path()) / "scan.txt";
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
        file = platform::open_for_reading(path.native());
        source = {platform::read_file, &file, file.regular ? platform::read_file_at : nullptr, file.size};
    }
    captured.result = file.handle < 0 && setup.reader.through_file
                          ? finder::scan_result::read_error
                          : finder::scan_records(mode, pattern, source, *out, setup.options);
    // The one-thread scan leaves its last bytes in the buffer, which the
    // program's exit writes: a failure there fails the run as well.
    if (!platform::flush(*out) && captured.result == finder::scan_result::ok)
        captured.result = finder::scan_result::output_failed;
    captured.positioned_reads = reader.positioned_reads;
    platform::close_file(file);  // before its folder goes: Windows keeps an open file
    return captured;
}

}  // namespace test_support
