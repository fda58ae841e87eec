#include "platform/cp932_drain.h"

#include <cstddef>

#include "memo_text/cp932_characters.h"

namespace platform {

using memo_text::cp932_character_length;

cp932_drain split_drain(cp932_decoder& state, std::string_view bytes, char (&front)[2]) {
    cp932_drain drain;
    if (state.holding && !bytes.empty()) {
        state.holding = false;
        front[0] = state.lead;
        front[1] = bytes[0];
        std::size_t length = cp932_character_length({front, 2});
        drain.front = {front, length};
        bytes.remove_prefix(length - 1);
    }
    // A second byte may look like a lead byte (0x9b in 憲), so the walk
    // starts from a character's first byte and goes character by character.
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t length = cp932_character_length(bytes.substr(at));
        if (length == 0) {
            state.holding = true;
            state.lead = bytes[at];
            break;
        }
        at += length;
    }
    drain.whole = bytes.substr(0, at);
    return drain;
}

std::string_view release_held(cp932_decoder& state, char& byte) {
    if (!state.holding) return {};
    state.holding = false;
    byte = state.lead;
    return {&byte, 1};
}

}  // namespace platform
