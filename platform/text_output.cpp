/*
 * Gathers output in a buffer and hands it to `drain` when the buffer fills or is flushed. The
 * constructor leaves `drain` null, so it must be set before anything is drained. After a failure
 * short puts may still be copied into the buffer, but the next drain discards them.
 */
#include "platform/text_output.h"

#include <cstring>

namespace platform {

namespace {

void drain_buffer(text_output& out) {
    if (!out.failed && out.used > 0 && !out.drain(out.context, out.buffer, out.used)) fail(out);
    // Emptied after a failure too, so later puts still find room.
    out.used = 0;
}

}  // namespace

text_output::text_output() : buffer(own) {}

void put_bytes_through(text_output& out, std::string_view bytes) {
    if (out.failed) return;
    // Reaching the exact size drains at once, so `used` never rests at full. With 6 bytes of room
    // and 10 to put, 6 fill the buffer and 4 start the next.
    while (bytes.size() >= output_buffer_size - out.used) {
        std::size_t room = output_buffer_size - out.used;
        std::memcpy(out.buffer + out.used, bytes.data(), room);
        out.used += room;
        bytes.remove_prefix(room);
        drain_buffer(out);
        if (out.failed) return;
    }
    std::memcpy(out.buffer + out.used, bytes.data(), bytes.size());
    out.used += bytes.size();
}

void put_text(text_output& out, std::string_view text) {
    for (std::size_t at; (at = text.find('\n')) != std::string_view::npos;) {
        put_bytes(out, text.substr(0, at));
        put_line_end(out);
        text.remove_prefix(at + 1);
    }
    put_bytes(out, text);
}

bool flush(text_output& out) {
    drain_buffer(out);
    return !out.failed;
}

bool flush_and_close(text_output& out, bool (*close_output)()) {
    // A failed flush skips `close_output`.
    if (flush(out) && !close_output()) fail(out);
    return !out.failed;
}

bool output_dead(text_output& out) {
    if (!out.failed && reader_has_gone(out)) fail(out);
    return out.failed;
}

void retarget(text_output& out, drain_fn drain, void* context) {
    out.drain = drain;
    out.context = context;
    out.failed = false;
    // Waiting bytes are dropped, not drained.
    out.used = 0;
}

bool write_through(text_output& out, const char* bytes, std::size_t size) {
    if (!out.failed && size > 0 && !out.drain(out.context, bytes, size)) fail(out);
    return !out.failed;
}

void fail(text_output& out) { out.failed = true; }

bool reader_has_gone(const text_output& out) { return out.gone != nullptr && out.gone(out.context); }

}  // namespace platform
