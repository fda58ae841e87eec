// Each drain is cut at its broken characters by the table of assigned
// characters: the system's code page 932 table is handed only runs of whole
// ones, and each broken character becomes one U+FFFD.
#include <windows.h>

#include "platform/console_text.h"

#include "memo_text/cp932_characters.h"

namespace platform {

namespace {

constexpr UINT shift_jis = 932;
constexpr wchar_t replacement = 0xfffd;

// Every character gives one unit: code page 932 has no surrogate pairs.
std::size_t decode_whole(std::string_view run, wchar_t* into) {
    if (run.empty()) return 0;
    int units = MultiByteToWideChar(shift_jis, 0, run.data(), static_cast<int>(run.size()), into,
                                    static_cast<int>(run.size()));
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

std::size_t decode_run(std::string_view bytes, wchar_t* into) {
    std::size_t units = 0;
    while (!bytes.empty()) {
        memo_text::cp932_cut cut = memo_text::cut_at_broken(bytes);
        units += decode_whole(cut.whole, into + units);
        if (!cut.broken.empty()) into[units++] = replacement;
        bytes.remove_prefix(cut.whole.size() + cut.broken.size());
    }
    return units;
}

}  // namespace

std::size_t decode_cp932(cp932_decoder& state, std::string_view bytes, wchar_t* into) {
    char front[2];
    cp932_drain drain = split_drain(state, bytes, front);
    std::size_t units = decode_run(drain.front, into);
    return units + decode_run(drain.whole, into + units);
}

std::size_t decode_cp932_end(cp932_decoder& state, wchar_t* into) {
    char byte = 0;
    return decode_run(release_held(state, byte), into);
}

}  // namespace platform
