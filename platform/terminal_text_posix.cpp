#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/terminal_text.h"

#include "memo_text/cp932_characters.h"

namespace platform {

namespace {

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// Converts what fits; returns the bytes of `bytes` taken and sets `made`.
// Stops at a character the converter refuses, with errno telling why.
std::size_t convert(iconv_t converter, std::string_view bytes, char* into, std::size_t room, std::size_t& made) {
    char* in = const_cast<char*>(bytes.data());
    char* out = into;
    std::size_t in_left = bytes.size(), out_left = room;
    errno = 0;
    if (::iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) errno = 0;
    made = room - out_left;
    return bytes.size() - in_left;
}

// The C library's converter may work over all it is handed before it
// refuses a character (in two steps, through its own code, it converts
// again up to the refusal). So after a refusal it is handed a small piece,
// which doubles as pieces go through whole: each refusal costs one small
// call, never one over the rest of the buffer.
constexpr std::size_t piece_after_refusal = 16;

// Whole characters only: what the converter refuses (an unassigned pair, a
// lone lead byte, 0x80) is one broken character, shown as one replacement.
bool write_run(terminal_text& text, std::string_view bytes, terminal_write_fn write) {
    const std::size_t run_size = bytes.size();
    std::size_t used = 0, piece = run_size;
    while (!bytes.empty()) {
        std::size_t made = 0;
        std::string_view handed = bytes.substr(0, piece);
        bool last_piece = handed.size() == bytes.size();
        bytes.remove_prefix(convert(text.from_cp932, handed, text.decoded + used, sizeof text.decoded - used, made));
        used += made;
        int why = errno;
        // A piece that ends inside a character leaves it to start the next one.
        bool refused = why != 0 && why != E2BIG && (why != EINVAL || last_piece);
        bool full = why == E2BIG || sizeof text.decoded - used < sizeof text.replacement;
        if (refused && !full) {
            std::memcpy(text.decoded + used, text.replacement, text.replacement_size);
            used += text.replacement_size;
            bytes.remove_prefix(memo_text::first_cp932_character(bytes).size());
        }
        if (refused) piece = piece_after_refusal;
        if (why == 0) piece = std::min(2 * piece, run_size);
        if (full || bytes.empty()) {
            if (used > 0 && !write(text.decoded, used)) return false;
            used = 0;
        }
    }
    return used == 0 || write(text.decoded, used);
}

}  // namespace

bool open_terminal_text(terminal_text& text, const char* character_set) {
    text.from_cp932 = ::iconv_open(character_set, "CP932");
    if (text.from_cp932 == no_converter) return false;
    iconv_t from_utf8 = ::iconv_open(character_set, "UTF-8");
    std::size_t made = 0;
    if (from_utf8 != no_converter &&
        convert(from_utf8, "\xef\xbf\xbd", text.replacement, sizeof text.replacement, made) == 3 && errno == 0) {
        text.replacement_size = made;
    } else {
        text.replacement[0] = '?';
        text.replacement_size = 1;
    }
    if (from_utf8 != no_converter) ::iconv_close(from_utf8);
    return true;
}

bool write_decoded(terminal_text& text, std::string_view bytes, terminal_write_fn write) {
    char front[2];
    cp932_drain drain = split_drain(text.held, bytes, front);
    return write_run(text, drain.front, write) && write_run(text, drain.whole, write);
}

bool write_decoded_end(terminal_text& text, terminal_write_fn write) {
    char byte = 0;
    return write_run(text, release_held(text.held, byte), write);
}

}  // namespace platform
