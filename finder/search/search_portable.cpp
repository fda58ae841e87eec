// The portable search, for every processor without a vector variant and for
// the vector variants' last bytes. The pattern and empty-line searches jump
// with the C library's memchr, itself vectorised, to the next byte that can
// matter; the special bytes are tested in chunks the compiler vectorises,
// and the backward search for a line feed a machine word at a time.
#include <cstdint>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::kernel_parts {

namespace {

constexpr std::ptrdiff_t chunk = 128;

// Whether at[0, chunk) holds a special byte; the byte after it is read too.
// A loop of fixed length without branches, which compilers vectorise.
// The rule: memo_text::rules_act_at at each of the chunk's bytes.
bool chunk_holds_special(const char* at) {
    using memo_text::carriage_return, memo_text::ctrl_z, memo_text::line_feed;
    unsigned char any = 0;
    for (std::ptrdiff_t i = 0; i < chunk; ++i)
        any |= static_cast<unsigned char>(((at[i] == carriage_return) & (at[i + 1] != line_feed)) | (at[i] == ctrl_z));
    return any != 0;
}

// Whether at[0, chunk) holds a special byte or a start that the pair filter
// passes; the bytes up to one_pass_ahead after it are read too.
bool chunk_may_stop(const prepared_pattern& p, const char* at) {
    using memo_text::carriage_return, memo_text::ctrl_z, memo_text::line_feed;
    const char rare = p.bytes[p.rare_offset], second = p.bytes[p.second_offset];
    const char *rare_at = at + p.rare_offset, *second_at = at + p.second_offset;
    unsigned char any = 0;
    for (std::ptrdiff_t i = 0; i < chunk; ++i)
        any |= static_cast<unsigned char>(((at[i] == carriage_return) & (at[i + 1] != line_feed)) | (at[i] == ctrl_z) |
                                          ((rare_at[i] == rare) & (second_at[i] == second)));
    return any != 0;
}

// The chunk at `s` byte by byte, once chunk_may_stop has said yes: true
// with the answer in `result`, or with `gave_up` set where the filter is
// passing too many starts.
bool chunk_stops(const prepared_pattern& p, const char* from, const char* s, const char* end, std::size_t& misses,
                 hit_or_special& result, const char*& gave_up) {
    const char rare = p.bytes[p.rare_offset], second = p.bytes[p.second_offset];
    for (const char* at = s; at < s + chunk; ++at) {
        if (memo_text::rules_act_at(at, end)) {
            result = {nullptr, at};
            return true;
        }
        if (at[p.rare_offset] != rare || at[p.second_offset] != second) continue;
        if (matches_at(p, at)) {
            result = {at, at + 1};
            return true;
        }
        if (compares_too_costly(++misses, p.bytes.size(), at - from)) {
            gave_up = at + 1;
            return true;
        }
    }
    return false;
}

}  // namespace

pair_result find_pair_portable(const prepared_pattern& p, const char* from, const char* last) {
    const char second = p.bytes[p.second_offset];
    const char* rare_end = last + p.rare_offset + 1;
    std::size_t misses = 0;
    for (const char* r = from + p.rare_offset; (r = next_byte(r, rare_end, p.bytes[p.rare_offset])) != nullptr; ++r) {
        const char* s = r - p.rare_offset;
        if (s[p.second_offset] != second) continue;
        if (matches_at(p, s)) return {s, nullptr};
        if (compares_too_costly(++misses, p.bytes.size(), s - from)) return {nullptr, s + 1};
    }
    return {nullptr, nullptr};
}

// CR LF ends almost every line, too often for a jump to each CR to pay: the
// bytes are tested a chunk at a time, and only the chunk that holds a
// special byte byte by byte.
const char* find_special_portable(const char* from, const char* end) {
    const char* s = from;
    while (end - s >= chunk + lone_cr_ahead && !chunk_holds_special(s)) s += chunk;
    for (; s < end; ++s)
        if (memo_text::rules_act_at(s, end)) return s;
    return nullptr;
}

empty_line find_empty_line_after(const char* from, const char* at, const char* end, bool all_cr_lf) {
    for (const char* lf = at; (lf = next_byte(lf, end, memo_text::line_feed)) != nullptr; ++lf) {
        all_cr_lf = all_cr_lf && lf > from && lf[-1] == memo_text::carriage_return;
        if (memo_text::empty_line_at(lf + 1, end)) return {lf + 1, all_cr_lf};
    }
    return {end, all_cr_lf};
}

const char* find_last_line_feed_portable(const char* from, const char* end) {
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    constexpr std::uint64_t line_feeds = ones * static_cast<unsigned char>(memo_text::line_feed);
    for (; end - from >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, end - 8, sizeof word);
        word ^= line_feeds;  // a line feed is now a zero byte
        if (((word - ones) & ~word & highs) != 0) break;
    }
    return last_line_feed_in_bytes(from, end);
}

}  // namespace finder::kernel_parts

namespace finder {

namespace {

using namespace kernel_parts;

empty_line find_empty_line_portable(const char* from, const char* end) {
    if (memo_text::empty_line_at(from, end)) return {from, true};
    return find_empty_line_after(from, from + 1, end, true);
}

// The special bytes and the pair filter in the same chunks: a chunk that
// shows neither is passed over in one test.
hit_or_special find_pattern_or_special_portable(const prepared_pattern& p, const char* from, const char* end) {
    const std::ptrdiff_t ahead = one_pass_ahead(p);
    std::size_t misses = 0;
    hit_or_special result{};
    const char* gave_up = nullptr;
    const char* s = from;
    for (; end - s >= chunk + ahead; s += chunk) {
        if (!chunk_may_stop(p, s) || !chunk_stops(p, from, s, end, misses, result, gave_up)) continue;
        if (gave_up == nullptr) return result;
        return hit_or_special_in_two<find_pattern_linear, find_special_portable>(p, gave_up, end);
    }
    return hit_or_special_in_two<find_pattern_with<find_pair_portable>, find_special_portable>(p, s, end);
}

}  // namespace

// The forms search stays two searches here: its filter jumps from byte to byte with memchr.
const search_kernels portable_kernels{
    "portable",
    find_pattern_with<find_pair_portable>,
    find_special_portable,
    find_empty_line_portable,
    find_any_form_with<find_forms_pair_portable>,
    find_last_line_feed_portable,
    find_pattern_or_special_portable,
    hit_or_special_in_two<find_any_form_with<find_forms_pair_portable>, find_special_portable>};

}  // namespace finder
