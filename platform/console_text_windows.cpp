// The bytes are walked once to find the characters' edges; the runs between
// them go to the system's code page 932 table. A lead byte followed by a
// byte that cannot be second (a line end, say) is decoded alone, so a broken
// character never swallows the byte after it.
#include <windows.h>

#include "platform/console_text.h"

namespace platform {

namespace {

constexpr UINT shift_jis = 932;

bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }

bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc); }

// Every byte gives at most one unit: code page 932 has no surrogate pairs.
std::size_t decode_run(const char* bytes, std::size_t size, wchar_t* into) {
    if (size == 0) return 0;
    int units = MultiByteToWideChar(shift_jis, 0, bytes, static_cast<int>(size), into, static_cast<int>(size));
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

}  // namespace

std::size_t decode_cp932(cp932_decoder& state, std::string_view bytes, wchar_t* into) {
    std::size_t units = 0;
    if (state.holding && !bytes.empty()) {
        state.holding = false;
        if (is_trail(static_cast<unsigned char>(bytes[0]))) {
            const char pair[2] = {state.lead, bytes[0]};
            units += decode_run(pair, 2, into);
            bytes.remove_prefix(1);
        } else {
            units += decode_run(&state.lead, 1, into);
        }
    }
    std::size_t run = 0, at = 0;
    while (at < bytes.size()) {
        if (!is_lead(static_cast<unsigned char>(bytes[at]))) {
            ++at;
        } else if (at + 1 == bytes.size()) {
            state.holding = true;
            state.lead = bytes[at];
            return units + decode_run(bytes.data() + run, at - run, into + units);
        } else if (is_trail(static_cast<unsigned char>(bytes[at + 1]))) {
            at += 2;
        } else {
            units += decode_run(bytes.data() + run, at - run, into + units);
            units += decode_run(bytes.data() + at, 1, into + units);
            run = ++at;
        }
    }
    return units + decode_run(bytes.data() + run, at - run, into + units);
}

std::size_t decode_cp932_end(cp932_decoder& state, wchar_t* into) {
    if (!state.holding) return 0;
    state.holding = false;
    return decode_run(&state.lead, 1, into);
}

}  // namespace platform
