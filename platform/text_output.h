// Text-mode standard output: every line end written becomes CR LF, no other
// byte is changed. Output is buffered and drained in large writes. The first
// failed write or close, or a reader found gone, fails the output for good:
// every later byte is dropped.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

// Receives a full buffer; returns false when the bytes could not all be taken.
using drain_fn = bool (*)(void* context, const char* bytes, std::size_t size);

// Whether whoever reads the output has gone, so nothing written could arrive.
using gone_fn = bool (*)(void* context);

// As large as the pipe the POSIX output widens: a reader then gets each
// piece in one write, and the writer waits on it less often.
inline constexpr std::size_t output_buffer_size = 1024 * 1024;

struct text_output {
    // Out of line and not constexpr: a static output is then zero-filled
    // memory whose head alone is set before main. A constant one would carry
    // its whole buffer in the program file, as one compiler lays it out.
    text_output();
    text_output(const text_output&) = delete;  // `buffer` may point into `own`
    text_output& operator=(const text_output&) = delete;

    drain_fn drain = nullptr;
    gone_fn gone = nullptr;  // null: never gone
    void* context = nullptr;
    bool failed = false;   // set only through fail(), cleared only by retarget()
    std::size_t used = 0;  // bytes waiting in buffer, always < output_buffer_size
    // output_buffer_size bytes: `own`, or a piece of the same size that a
    // drain put in place of the full one it kept (the parallel scan's held output).
    char* buffer;
    char own[output_buffer_size];
};

// Bytes as they are; a line feed among them is written as CR LF.
void put_text(text_output& out, std::string_view text);

// Bytes that do not fit the buffer: fills it, drains it, goes on.
void put_bytes_through(text_output& out, std::string_view bytes);

// Bytes already in their output form (no line feed, or CR LF line ends),
// written unchanged: the fast path.
inline void put_bytes(text_output& out, std::string_view bytes) {
    if (bytes.size() < output_buffer_size - out.used) {
        std::memcpy(out.buffer + out.used, bytes.data(), bytes.size());
        out.used += bytes.size();
    } else {
        put_bytes_through(out, bytes);
    }
}

// One line end: CR LF.
inline void put_line_end(text_output& out) { put_bytes(out, "\r\n"); }

// Drains what is buffered; true when every byte ever put was written.
[[nodiscard]] bool flush(text_output& out);

// Drains what is buffered, then ends the output with `close_output`: a file
// system may report a lost write only at the close (NFS), so a failed close
// fails the output. True when every byte ever put was written.
[[nodiscard]] bool flush_and_close(text_output& out, bool (*close_output)());

// Whether the output has failed, or its reader has gone: then the work that
// feeds it should stop, though nothing may have been written yet.
[[nodiscard]] bool output_dead(text_output& out);

// The output drains into `drain` from now on, empty and not failed.
void retarget(text_output& out, drain_fn drain, void* context);

// Bytes straight to the drain, past the buffer (which must be empty); false,
// and the output failed, when they could not all be written.
[[nodiscard]] bool write_through(text_output& out, const char* bytes, std::size_t size);

// The output has failed: every later byte is dropped. Every failure comes
// here: a drain that did not take its bytes (in put_bytes_through, flush,
// write_through), a failed close, and a reader found gone.
void fail(text_output& out);

// Whether the output's reader has gone. It changes nothing, so any thread
// may ask while another writes.
bool reader_has_gone(const text_output& out);

// The process's own standard output.
text_output& standard_output();

// Closes the process's standard output (one file per OS); false when the
// system says that not every byte written arrived.
[[nodiscard]] bool close_standard_output();

}  // namespace platform
