// Each drain is cut at its broken characters by the table of assigned
// characters: the converter is handed only runs of whole ones, and each
// broken character becomes one replacement.
#include <algorithm>
#include <cstring>

#include "platform/terminal_text.h"

#include "memo_text/cp932_characters.h"

namespace platform {

namespace {

bool write_held(terminal_text& text, terminal_write_fn write) {
    bool written = text.used == 0 || write(text.decoded, text.used);
    text.used = 0;
    return written;
}

bool put_replacement(terminal_text& text, terminal_write_fn write) {
    if (sizeof text.decoded - text.used < text.replacement_size && !write_held(text, write)) return false;
    std::memcpy(text.decoded + text.used, text.replacement, text.replacement_size);
    text.used += text.replacement_size;
    return true;
}

// A converter may work over all it is handed before it stops (the C
// library's converts twice up to the stop), so after a stop it is handed a
// small piece, which doubles as pieces go through whole.
constexpr std::size_t piece_after_stop = 16;

// Whole characters. The terminal's set may still lack one of them: the
// converter then takes nothing into an empty buffer, and the character is
// shown as a replacement.
bool put_whole(terminal_text& text, std::string_view run, terminal_write_fn write) {
    std::size_t piece = run.size();
    while (!run.empty()) {
        std::string_view handed = run.substr(0, piece);
        bool was_empty = text.used == 0;
        conversion done = text.from_cp932.convert(handed, text.decoded + text.used, sizeof text.decoded - text.used);
        text.used += done.made;
        run.remove_prefix(done.taken);
        if (done.taken == handed.size()) {
            piece = std::max(piece, 2 * piece);
            continue;
        }
        if (!write_held(text, write)) return false;  // full, or stopped before a character
        if (done.taken == 0 && was_empty) {
            if (!put_replacement(text, write)) return false;
            run.remove_prefix(memo_text::first_cp932_character(run).size());
            piece = piece_after_stop;
        }
    }
    return true;
}

bool put_decoded(terminal_text& text, std::string_view bytes, terminal_write_fn write) {
    while (!bytes.empty()) {
        memo_text::cp932_cut cut = memo_text::cut_at_broken(bytes);
        if (!put_whole(text, cut.whole, write)) return false;
        if (!cut.broken.empty() && !put_replacement(text, write)) return false;
        bytes.remove_prefix(cut.whole.size() + cut.broken.size());
    }
    return true;
}

}  // namespace

bool open_terminal_text(terminal_text& text, const char* character_set) {
    if (!text.from_cp932.open(character_set, "CP932")) return false;
    converter from_utf8;
    constexpr std::string_view replacement = "\xef\xbf\xbd";  // U+FFFD
    conversion done{};
    if (from_utf8.open(character_set, "UTF-8"))
        done = from_utf8.convert(replacement, text.replacement, sizeof text.replacement);
    bool has_replacement = done.taken == replacement.size() && done.made > 0;
    text.replacement_size = has_replacement ? done.made : 1;
    if (!has_replacement) text.replacement[0] = '?';
    return true;
}

bool write_decoded(terminal_text& text, std::string_view bytes, terminal_write_fn write) {
    char front[2];
    cp932_drain drain = split_drain(text.held, bytes, front);
    return put_decoded(text, drain.front, write) && put_decoded(text, drain.whole, write) && write_held(text, write);
}

bool write_decoded_end(terminal_text& text, terminal_write_fn write) {
    char byte = 0;
    return put_decoded(text, release_held(text.held, byte), write) && write_held(text, write);
}

}  // namespace platform
