// The forms search's fallback: the automaton of forms_automaton.h, run from
// right to left over windows of starts, a step a byte whatever the bytes
// are. A window's run begins as far past its end as the pattern reaches, so
// every start in it sees all the characters a match there would take; the
// windows double, so that an early hit costs little and a late one reads
// the bytes past each window's end only a few times.
#include <algorithm>

#include "finder/search/search_forms_parts.h"

namespace finder::kernel_parts {

namespace {

// Whether a run of the pattern's characters from `at` ends the whole pattern
// there: a lead byte that ends the pattern alone is matched as a byte.
bool ends_whole(const forms_automaton& a, const char* at, const char* end) {
    if (a.trailing_lead < 0) return true;
    const char* last = at + a.bytes;
    return last < end && static_cast<unsigned char>(*last) == a.trailing_lead;
}

constexpr std::ptrdiff_t chunk = 256;

using last_character = forms_automaton::last_character;

// Whether the pattern's last character, in some form, may begin at `at`.
bool may_end_at(const last_character& c, const char* at, const char* end) {
    char b = *at;
    if (b != c.firsts[0] && b != c.firsts[1] && b != c.firsts[2]) return false;
    if (c.any_second) return true;
    return at + 1 != end && (at[1] == c.seconds[0] || at[1] == c.seconds[1] || at[1] == c.seconds[2]);
}

// Each byte's test as a byte of all ones or none, so that the loop works
// on bytes throughout.
inline unsigned char mark(bool holds) { return holds ? 0xff : 0; }

// The same for each start in [at, at + chunk), reading at[chunk] too: a
// loop of fixed length without branches, which compilers vectorise.
bool chunk_may_end(const last_character& c, const char* at) {
    const char f0 = c.firsts[0], f1 = c.firsts[1], f2 = c.firsts[2];
    const char s0 = c.seconds[0], s1 = c.seconds[1], s2 = c.seconds[2];
    const unsigned char any_second = mark(c.any_second);
    unsigned char any = 0;
    for (std::ptrdiff_t i = 0; i < chunk; ++i) {
        const char b = at[i], next = at[i + 1];
        unsigned char first = mark(b == f0) | mark(b == f1) | mark(b == f2);
        unsigned char second = any_second | mark(next == s0) | mark(next == s1) | mark(next == s2);
        any |= first & second;
    }
    return any != 0;
}

// One past the last start in [from, at) where the pattern's last character
// may begin, or `from` when there is none.
const char* past_last_end(const last_character& c, const char* from, const char* at, const char* end) {
    for (;;) {
        while (at - from >= chunk && at != end && !chunk_may_end(c, at - chunk)) at -= chunk;
        for (const char* stop = at - std::min(chunk, at - from); at != stop; --at)
            if (may_end_at(c, at - 1, end)) return at;
        if (at == from) return from;
    }
}

// The rightmost window below `past`, as many bytes as the pattern takes,
// where a match may be: its first byte and its top ones are bytes some form
// of the pattern takes. `begin` is its first byte, `resume` where the
// automaton takes it up in state 0 (`past`, or a byte that no form takes,
// whose state is 0 whatever follows); every start past `begin` and below
// `past` fails. A byte that no form takes rules out every window over it, so text
// with few of the pattern's bytes is passed a window for each byte read,
// and the test reads no byte twice but a window's first. {from, from} when
// there is none.
struct full_window {
    const char* begin;
    const char* resume;
};

constexpr std::ptrdiff_t window_test_reach = 16;

full_window last_full_window(const forms_automaton& a, const char* from, const char* past, const char* end) {
    const auto size = static_cast<std::ptrdiff_t>(a.bytes);
    auto taken = [&](const char* at) { return a.takes_byte[static_cast<unsigned char>(*at)]; };
    // The last byte a match below `past` may take: the second of a pair at past - 1.
    const char* high = past == end ? end - 1 : past;
    while (high - from + 1 >= size) {
        const char* low = high - (size - 1);
        if (!taken(low)) {
            high = low - 1;
            continue;
        }
        // Only the top of a window: one of the pattern's bytes throughout is
        // left to the automaton, which reads it anyway.
        const char* x = high;
        for (const char* top = high - std::min(window_test_reach, high - low); x != top && taken(x);) --x;
        if (taken(x)) return {low, std::min(high + 1, past)};
        high = x - 1;
    }
    return {from, from};
}

// Patterns this long rule out windows of their bytes; for shorter ones the
// test would cost about what it saves. Either way the search looks for the
// pattern's last character.
constexpr std::size_t window_skip_bytes = 64;

// The leftmost start in [from, stop) of a match, the states taken from `run_end`
// back (0 at it and past it); `end` bounds the parse as the whole search's.
const char* leftmost_match(const forms_automaton& a, const char* from, const char* stop, const char* run_end,
                           const char* end) {
    std::uint32_t after_one = 0, after_two = 0;  // the states of the next two starts
    const char* found = nullptr;
    // Down to `floor`, the window the last test found; below it, the next test.
    const char* floor = a.bytes >= window_skip_bytes ? run_end : from;
    for (const char* past = run_end; past != from;) {
        if ((after_one | after_two) == 0) {
            if (past <= floor) {
                const full_window w = last_full_window(a, from, past, end);
                floor = w.begin;
                past = w.resume;
            }
            // After starts in state 0, only the pattern's last character starts another.
            if ((past = past_last_end(a.last, from, past, end)) == from) break;
        }
        const char* at = --past;
        auto b = static_cast<unsigned char>(*at);
        std::uint32_t q;
        if (memo_text::is_cp932_lead_byte(b) && at + 1 != end)
            q = forms_step(a, after_two, symbol_of_pair(b, static_cast<unsigned char>(at[1])));
        else
            q = forms_step(a, after_one, b);
        if (q == a.length && at < stop && ends_whole(a, at, end)) found = at;
        after_two = after_one;
        after_one = q;
    }
    return found;
}

}  // namespace

const char* find_any_form_linear(const prepared_pattern& p, const char* from, const char* end) {
    const forms_automaton& a = p.forms->automaton;
    // As many bytes as the filter may compare before it gives up.
    std::size_t window = 8 * a.bytes + 4096;
    for (const char* start = from; start < end; window *= 2) {
        const char* stop = start + std::min(window, static_cast<std::size_t>(end - start));
        const char* run_end = stop + std::min(a.bytes, static_cast<std::size_t>(end - stop));
        if (const char* hit = leftmost_match(a, start, stop, run_end, end)) return hit;
        start = stop;
    }
    return nullptr;
}

}  // namespace finder::kernel_parts
