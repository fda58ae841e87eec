/*
 * Cuts chunks of code page 932 text between characters, so that a pair split across two chunks
 * still comes out whole. split_drain keeps a trailing lead byte in the decoder state and joins it
 * to the first byte of the next non-empty chunk; after the last chunk, release_held hands over a
 * byte still waiting.
 */
#include "platform/cp932_characters.h"

namespace platform {

namespace {

bool is_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9f) || (b >= 0xe0 && b <= 0xfc); }

bool is_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7e) || (b >= 0x80 && b <= 0xfc); }

}  // namespace

std::size_t cp932_character_length(std::string_view bytes) {
    if (!is_lead(static_cast<unsigned char>(bytes[0]))) return 1;
    if (bytes.size() == 1) return 0;
    return is_trail(static_cast<unsigned char>(bytes[1])) ? 2 : 1;
}

std::string_view first_cp932_character(std::string_view bytes) {
    return bytes.substr(0, cp932_character_length(bytes) == 2 ? 2 : 1);
}

bool cp932_single_byte_assigned(unsigned char byte) { return byte < 0x80 || (byte >= 0xa1 && byte <= 0xdf); }

cp932_drain split_drain(cp932_decoder& state, std::string_view bytes, char (&front)[2]) {
    cp932_drain drain;
    if (state.holding && !bytes.empty()) {
        state.holding = false;
        front[0] = state.lead;
        front[1] = bytes[0];
        std::size_t length = cp932_character_length({front, 2});
        drain.front = {front, length};
        // A length of 2 uses up the new byte; a length of 1, as for 0x81 then 0x0a, removes
        // nothing, so 0x0a starts the next character.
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
    // The view points at the caller's byte, which must outlive it.
    return {&byte, 1};
}

}  // namespace platform
