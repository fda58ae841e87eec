// The walk over dense hits in string mode: clean lines in bulk where every
// line or most lines hit. The lines are found from bit masks of 64-byte
// windows (a bit for each line feed, and for each place where the pattern
// may start), with no loop over a line's bytes, and a line kept is copied
// into place behind its stamp. Written over the vector that compares a
// window (`lanes`): SSE2 in line_scan.cpp, AVX2 in dense_walk_avx2.cpp.
// Everything here has internal linkage, so each file that includes it has
// its own copy, built for its own instruction set: the AVX2 file's copy can
// never stand in for another's.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "finder/scan/dense_walk_isa.h"
#include "finder/scan/line_scan.h"
#include "finder/scan/match_printer.h"
#include "memo_text/memo_format.h"
#include "memo_text/reading_rules.h"

namespace finder {

#if defined(MEMO_WIDE_WALK)
// dense_walk_avx2.cpp's walks, for a processor with AVX2: every line, and
// the lines holding a pattern of 1 to 16 bytes.
const char* walk_every_line_avx2(line_scan& s, const char* from, const char* end);
const char* walk_hit_lines_avx2(line_scan& s, const char* from, const char* end);
#endif

namespace {  // NOLINT(cert-dcl59-cpp, google-build-namespaces): a copy for each instruction set, as said above

using memo_text::date_stamp_width;
using memo_text::line_content;
using memo_text::line_feed;

void save_title(record_state& state, std::string_view line) {
    state.in_record = true;
    state.title_size = std::min(line.size(), date_stamp_width);
    copy_stamp(state.title, {line.data(), state.title_size});
}

#if defined(__SSE2__)
// Left where this many bytes went by since the last line kept.
constexpr std::ptrdiff_t sparse_gap = 512;

// Every line hits (the empty pattern), a one-byte pattern, or a longer one
// filtered by its two rarest bytes and compared where both stand.
enum class walk_kind { every_line, one_byte, two_or_more };

constexpr std::ptrdiff_t window = 64;
// Past a window the walk reads at most this much: a line's first copy, the
// two bytes' tests and the compare at a place inside it.
constexpr std::ptrdiff_t window_slack = 32;

// The pattern and the two bytes that the walk tests at each place, the
// search's rarest two at their offsets.
struct pattern_heads {
    std::string_view bytes;
    __m128i first, second;
    std::size_t first_offset, second_offset;
};

pattern_heads heads_of(const prepared_pattern& pattern) {
    std::string_view bytes = pattern.bytes;
    if (bytes.empty()) return {bytes, _mm_setzero_si128(), _mm_setzero_si128(), 0, 0};
    return {bytes, _mm_set1_epi8(bytes[pattern.rare_offset]), _mm_set1_epi8(bytes[pattern.second_offset]),
            pattern.rare_offset, pattern.second_offset};
}

__m128i load_piece(const char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

void store_piece(char* to, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes); }

std::uint64_t equal_bits(__m128i bytes, __m128i of, int piece) {
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, of)));
    return static_cast<std::uint64_t>(bits) << (16 * piece);
}

// The 64 bytes from `at` compared with the byte of `of`, a bit each, with
// SSE2's 16-byte vectors: every x86-64 processor has them.
struct sse2_lanes {
    using vec = __m128i;
    static vec splat(char byte) { return _mm_set1_epi8(byte); }
    static std::uint64_t equal_mask(const char* at, vec of) {
        std::uint64_t bits = 0;
        for (int piece = 0; piece < 4; ++piece) bits |= equal_bits(load_piece(at + 16 * piece), of, piece);
        return bits;
    }
};

// The bytes a window is compared with: the line feed and the pattern's two.
template <class lanes>
struct window_tests {
    typename lanes::vec feed, first, second;
};

template <class lanes>
window_tests<lanes> tests_of(const pattern_heads& p) {
    if (p.bytes.empty()) return {lanes::splat(line_feed), lanes::splat(0), lanes::splat(0)};
    return {lanes::splat(line_feed), lanes::splat(p.bytes[p.first_offset]), lanes::splat(p.bytes[p.second_offset])};
}

// One window's masks: a bit for each line feed, and one for each place
// where the pattern may start.
struct walk_window {
    std::uint64_t feeds, starts;
};

template <walk_kind kind, class lanes>
walk_window load_window(const pattern_heads& p, const window_tests<lanes>& t, const char* at) {
    walk_window w{lanes::equal_mask(at, t.feed), 0};
    if constexpr (kind == walk_kind::one_byte) w.starts = lanes::equal_mask(at, t.first);
    if constexpr (kind == walk_kind::two_or_more)
        w.starts = lanes::equal_mask(at + p.first_offset, t.first) & lanes::equal_mask(at + p.second_offset, t.second);
    return w;
}

// The places of `starts` (bits from `base`) where a hit starts. A pattern of
// one or two bytes had each of its bytes tested; a longer one is compared.
template <walk_kind kind>
std::uint64_t hit_starts(const pattern_heads& p, std::uint64_t starts, const char* base) {
    if (kind != walk_kind::two_or_more || p.bytes.size() == 2) return starts;
    std::uint64_t hits = 0;
    for (; starts != 0; starts &= starts - 1) {
        int at = std::countr_zero(starts);
        if (std::memcmp(base + at, p.bytes.data(), p.bytes.size()) == 0) hits |= std::uint64_t{1} << at;
    }
    return hits;
}

// Whether a hit lies inside the stamp of `title_size` bytes at `title`.
template <walk_kind kind>
bool stamp_holds_hit(const pattern_heads& p, const char* title, std::size_t title_size) {
    if constexpr (kind == walk_kind::every_line) return true;
    if (p.bytes.size() > title_size) return false;
    auto starts = static_cast<std::uint64_t>((1u << (title_size - p.bytes.size() + 1)) - 1);
    if constexpr (kind == walk_kind::one_byte) starts &= equal_bits(load_piece(title), p.first, 0);
    if constexpr (kind == walk_kind::two_or_more)
        starts &= equal_bits(load_piece(title + p.first_offset), p.first, 0) &
                  equal_bits(load_piece(title + p.second_offset), p.second, 0);
    return hit_starts<kind>(p, starts, title) != 0;
}

// The record's stamp and the blank after it as one piece, stored before each
// line kept; the line's copy overwrites what lies past the blank.
__m128i stamp_piece(std::string_view title) {
    char piece[16] = {};
    copy_stamp(piece, title);
    piece[title.size()] = ' ';
    return load_piece(piece);
}

// The line [from, from + size) at `to`, a piece at a time; the first two
// pieces are copied whatever the size.
void copy_walked_line(char* to, const char* from, std::ptrdiff_t size) {
    store_piece(to, load_piece(from));
    store_piece(to + 16, load_piece(from + 16));
    for (std::ptrdiff_t at = 32; at < size; at += 16) store_piece(to + at, load_piece(from + at));
}

// A new title's stamp piece, from its line (which has 16 bytes to read) and
// the stamp's size: a whole stamp, as nearly every one is, by masks made once.
__m128i stamp_piece(const char* line, std::size_t stamp_size) {
    if (stamp_size != date_stamp_width) return stamp_piece({line, stamp_size});
    const __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    const __m128i blank = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0);
    return _mm_or_si128(_mm_and_si128(load_piece(line), keep), blank);
}

// The walk's place: the line start, where the output goes, and the record
// (its stamp piece, and the stamp's size, 0 between records), which the walk
// keeps here and hands back to the scan's state as it ends: stores to the
// output could change the state for all the compiler knows.
struct walk_place {
    const char* from;
    char* to;
    std::size_t stamp_size;  // a title is never empty
    __m128i stamp;
};

walk_place start_walk(const record_state& state, const char* from, char* to) {
    if (!state.in_record) return {from, to, 0, _mm_setzero_si128()};
    return {from, to, state.title_size, stamp_piece({state.title, state.title_size})};
}

// The record as the walk leaves it, for the scan to go on from.
void end_walk(const walk_place& w, record_state& state) {
    state = record_state{};
    if (w.stamp_size == 0) return;
    char piece[16];
    store_piece(piece, w.stamp);
    save_title(state, {piece, w.stamp_size});
}

// The line feeds whose lines hold a hit: adding the hit starts to the bytes
// that are not line feeds carries each start up to the next line feed. The
// pattern holds no CR or line feed, so a hit lies inside its line's content.
// `carry` says a hit lies in the line the window starts inside, and is left
// saying one lies in the line it ends inside.
std::uint64_t hit_line_feeds(std::uint64_t feeds, std::uint64_t hits, bool& carry) {
    std::uint64_t sum = ~feeds + hits;
    bool over = sum < hits;
    std::uint64_t with_carry = sum + static_cast<std::uint64_t>(carry);
    carry = over || with_carry < sum;
    return with_carry & feeds;
}

// The lines of one window, each ending at a bit of `feeds` (from `base`);
// those at a bit of `hit_feeds` hold a hit.
template <walk_kind kind>
void take_window_lines(const pattern_heads& p, walk_place& w, const char* base, std::uint64_t feeds,
                       std::uint64_t hit_feeds) {
    for (; feeds != 0; feeds &= feeds - 1) {
        int at = std::countr_zero(feeds);
        const char* lf = base + at;
        // line_content's rule, with the CR LF that nearly every line ends in laid out as the straight path.
        auto size = static_cast<std::size_t>(lf - w.from);
        if (size != 0 && lf[-1] == '\r') [[likely]]
            --size;
        if (size == 0) {
            w.stamp_size = 0;
        } else if (w.stamp_size == 0) {
            // A title is searched only in its date stamp, and printed as it.
            w.stamp_size = std::min(size, date_stamp_width);
            w.stamp = stamp_piece(w.from, w.stamp_size);
            if (stamp_holds_hit<kind>(p, w.from, w.stamp_size)) {
                store_piece(w.to, w.stamp);
                store_piece(w.to + w.stamp_size + 1, w.stamp);
                w.to = put_cr_lf(w.to + 2 * w.stamp_size + 1);
            }
        } else if (kind == walk_kind::every_line || ((hit_feeds >> at) & 1) != 0) {
            store_piece(w.to, w.stamp);
            char* line_to = w.to + w.stamp_size + 1;
            copy_walked_line(line_to, w.from, static_cast<std::ptrdiff_t>(size));
            w.to = put_cr_lf(line_to + size);
        }
        w.from = lf + 1;
    }
}

// How many windows from `base` the walk may take before it looks again:
// those that lie before `last_window` and whose lines fit before
// `room_end`. A window's lines write at most its bytes, those of the line
// begun before it (from `from`) and 16 more each; the last stores run 32 past.
std::ptrdiff_t windows_in_room(const char* from, const char* base, const char* last_window, const char* to,
                               const char* room_end) {
    if (base > last_window) return 0;
    std::ptrdiff_t room = room_end - to - 32 - (base - from);
    return room < 0 ? 0 : std::min((last_window - base) / window + 1, room / (window + 16 * window));
}

// The clean lines from `from`, a window at a time, while the output buffer
// has room and, for a pattern, hits are dense. Returns the start of the
// first line left: one too near `end` for a window, one that may not fit,
// or, with `s.dense` cleared, one for the search to take on.
template <walk_kind kind, class lanes>
const char* walk_lines_in_room(line_scan& s, const char* from, const char* end) {
    platform::text_output& out = s.out;
    const char* const last_window = end - window - window_slack;
    // The buffer is never left full.
    const char* const room_end = out.buffer + platform::output_buffer_size - 1;
    walk_place place = start_walk(s.state, from, out.buffer + out.used);
    const pattern_heads heads = heads_of(s.pattern);
    const window_tests<lanes> tests = tests_of<lanes>(heads);
    const char* kept_end = from;
    bool carry = false;
    const char* base = from;
    for (std::ptrdiff_t windows; (windows = windows_in_room(place.from, base, last_window, place.to, room_end)) > 0;) {
        for (; windows > 0; --windows, base += window) {
            walk_window w = load_window<kind>(heads, tests, base);
            std::uint64_t hit_feeds = w.feeds;
            if constexpr (kind != walk_kind::every_line) {
                hit_feeds = hit_line_feeds(w.feeds, hit_starts<kind>(heads, w.starts, base), carry);
                // Hits in a title past its stamp count here too: the search then takes over a little later.
                if (hit_feeds != 0) kept_end = base;
                if (base - kept_end > sparse_gap) {
                    s.dense = false;
                    end_walk(place, s.state);
                    out.used = static_cast<std::size_t>(place.to - out.buffer);
                    return place.from;
                }
            }
            take_window_lines<kind>(heads, place, base, w.feeds, hit_feeds);
        }
    }
    end_walk(place, s.state);
    out.used = static_cast<std::size_t>(place.to - out.buffer);
    return place.from;
}

// The same for a pattern of one byte or more, a copy for each kind.
template <class lanes>
const char* walk_hit_lines_in_room(line_scan& s, const char* from, const char* end) {
    if (s.pattern.bytes.size() == 1) return walk_lines_in_room<walk_kind::one_byte, lanes>(s, from, end);
    return walk_lines_in_room<walk_kind::two_or_more, lanes>(s, from, end);
}
#endif

}  // namespace

}  // namespace finder
