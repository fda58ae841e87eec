// The forms search's fallback: the Shift-And automaton of pattern_forms.h,
// a few word operations a byte for every 64 bytes of pattern, whatever the
// bytes are. A unit's second byte is accepted by the pair of the byte read
// before it and itself, which decides the code, and so the form.
#include <algorithm>

#include "finder/search/search_forms_parts.h"

namespace finder::kernel_parts {

namespace {

std::uint16_t pair_row(const pattern_forms& forms, const char* at) {
    auto group = memo_text::cp932_form_group_of(static_cast<unsigned char>(at[-1]), static_cast<unsigned char>(at[0]));
    return forms.pair_row[group];
}

// One word of state, the usual pattern of up to 64 bytes.
const char* find_short(const prepared_pattern& p, const char* from, const char* end) {
    const pattern_forms& forms = *p.forms;
    const std::uint64_t done = std::uint64_t{1} << (p.bytes.size() - 1);
    std::uint64_t state = 0;
    for (const char* at = from; at < end; ++at) {
        std::uint64_t allowed = forms.byte_masks[static_cast<unsigned char>(*at)];
        if (at > from) allowed |= forms.pair_masks[pair_row(forms, at)];
        state = ((state << 1) | 1) & allowed;
        if ((state & done) != 0) return at + 1 - p.bytes.size();
    }
    return nullptr;
}

}  // namespace

const char* find_any_form_linear(const prepared_pattern& p, const char* from, const char* end) {
    const pattern_forms& forms = *p.forms;
    const std::size_t words = forms.words, size = p.bytes.size();
    if (words == 1) return find_short(p, from, end);
    std::uint64_t* state = p.forms_state;
    std::fill(state, state + words, std::uint64_t{0});
    const std::uint64_t done = std::uint64_t{1} << ((size - 1) % 64);
    for (const char* at = from; at < end; ++at) {
        const std::uint64_t* bytes = &forms.byte_masks[static_cast<unsigned char>(*at) * words];
        const std::uint64_t* pairs = &forms.pair_masks[at > from ? pair_row(forms, at) * words : 0];
        std::uint64_t carry = 1;
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t was = state[w];
            state[w] = ((was << 1) | carry) & (bytes[w] | pairs[w]);
            carry = was >> 63;
        }
        if ((state[words - 1] & done) != 0) return at + 1 - size;
    }
    return nullptr;
}

}  // namespace finder::kernel_parts
