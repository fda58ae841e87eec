// Lines are not taken one by one: the block is searched for the pattern as a
// whole, and the record state (title, match flag) is brought up to each hit
// by looking back from it to the nearest empty line, never further back than
// the previous hit. So no byte is looked at twice, and a block without hits
// costs one search and one short look back from its end. Where most lines
// hold a hit, a walk over the lines takes over from the search.
#include "finder/scan/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "finder/scan/match_printer.h"
#include "memo_text/memo_format.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

using memo_text::date_stamp_width;
using memo_text::line_content;
using memo_text::line_feed;

const char* line_end(const char* from, const char* end) {
    return static_cast<const char*>(std::memchr(from, line_feed, static_cast<std::size_t>(end - from)));
}

// The same for a line end that is near, eight bytes at a time with no call:
// a frequent hit's lines are a few dozen bytes each. On a little-endian
// machine the lowest flagged byte is the first line feed; a big-endian one
// asks the C library.
const char* near_line_end(const char* from, const char* end) {
#if defined(__SSE2__)
    const __m128i feeds = _mm_set1_epi8(line_feed);
    for (; end - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)); mask != 0)
            return from + std::countr_zero(static_cast<unsigned>(mask));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        for (; end - from >= 8; from += 8) {
            std::uint64_t word;
            std::memcpy(&word, from, 8);
            std::uint64_t x = word ^ (ones * static_cast<unsigned char>(line_feed));
            if (std::uint64_t flags = (x - ones) & ~x & highs; flags != 0) return from + std::countr_zero(flags) / 8;
        }
        for (; from < end; ++from)
            if (*from == line_feed) return from;
        return nullptr;
    }
    return line_end(from, end);
}

// A hit at most this far past the lines already handled is reached by
// walking the lines before it; one further off, by looking back from it.
constexpr std::ptrdiff_t near_hit = 512;

// Start of the line holding `at`, not before `floor`. A hit at the start of
// the line after the last one (every line, for the empty pattern) needs no search.
const char* line_start(const char* floor, const char* at) {
    if (at == floor) return floor;
    const char* lf = find_last_line_feed(floor, at);
    return lf ? lf + 1 : floor;
}

void save_title(record_state& state, std::string_view line) {
    state.in_record = true;
    state.title_size = std::min(line.size(), date_stamp_width);
    copy_stamp(state.title, {line.data(), state.title_size});
}

// Brings the state from line boundary `from` to line boundary `to` over lines
// that hold no hit: only the last empty line among them, and the title after it, matter.
void pass_lines(line_scan& s, const char* from, const char* to) {
    for (const char* stop = to; stop > from;) {
        const char* begin = line_start(from, stop - 1);
        if (line_content(begin, stop - 1).empty()) {
            s.state.in_record = stop != to;
            if (s.state.in_record) save_title(s.state, line_content(stop, line_end(stop, to)));
            return;
        }
        if (begin == from && !s.state.in_record) save_title(s.state, line_content(begin, stop - 1));
        stop = begin;
    }
}

// The lines from line boundary `from` up to the one holding `hit`, walked
// forwards: each empty line ends the record, the line after it is a title.
// Returns the hit line's start and its line feed.
std::pair<const char*, const char*> walk_to_hit_line(line_scan& s, const char* from, const char* hit, const char* end) {
    for (;;) {
        const char* lf = near_line_end(from, end);
        if (lf >= hit) return {from, lf};
        if (line_content(from, lf).empty())
            s.state.in_record = false;
        else if (!s.state.in_record)
            save_title(s.state, line_content(from, lf));
        from = lf + 1;
    }
}

void end_record(line_scan& s) {
    if (s.state.printing) platform::put_line_end(s.out);
    s.state = record_state{};
}

// Title mode, inside a matching record: writes its lines up to the empty
// line that ends it (in one piece where they all end in CR LF) and, where
// the record ends here, ends it; returns where the scan goes on. In raw
// bytes a special byte before that empty line stops the scan: only the
// lines before the one holding it are written, and `dirty` is its start.
const char* print_record(line_scan& s, const char* from, const char* end, bool raw, const char*& dirty) {
    empty_line stop = find_empty_line(from, end);
    const char* special = raw ? find_special_byte(from, stop.start) : nullptr;
    if (special != nullptr) {
        dirty = line_start(from, special);
        print_lines(s.out, from, dirty, stop.all_cr_lf);
        return end;
    }
    print_lines(s.out, from, stop.start, stop.all_cr_lf);
    if (stop.start == end) return end;
    end_record(s);
    return line_end(stop.start, end) + 1;
}

// One line holding a hit at `hit` (for the empty pattern, at its start).
void handle_hit_line(line_scan& s, const char* begin, const char* hit, const char* stop) {
    std::string_view line = line_content(begin, stop);
    if (line.empty()) return end_record(s);
    bool is_title = !s.state.in_record;
    if (s.mode == scan_mode::title) {
        if (is_title) {
            title_matched(s);
            print_line(s.out, line);
        }
        return;
    }
    if (is_title) {
        save_title(s.state, line);
        // A title is searched only in its date stamp.
        if (static_cast<std::size_t>(hit - begin) + s.pattern.bytes.size() > s.state.title_size) return;
        line = {s.state.title, s.state.title_size};
    }
    print_string_hit(s.out, {s.state.title, s.state.title_size}, line);
}

// String mode, a pattern that every line holds (the empty one): one clean
// line from `from` written; returns the next line's start. handle_hit_line's
// rule without its mode and title tests, which cost the empty pattern 7% more
// instructions when it went through it.
const char* print_one_line(line_scan& s, const char* from, const char* end) {
    const char* lf = near_line_end(from, end);
    std::string_view line = line_content(from, lf);
    if (line.empty()) {
        end_record(s);
        return lf + 1;
    }
    if (!s.state.in_record) {
        save_title(s.state, line);
        line = {s.state.title, s.state.title_size};
    }
    print_string_hit(s.out, {s.state.title, s.state.title_size}, line);
    return lf + 1;
}

#if defined(__SSE2__)
// String mode, clean lines in bulk where every line or most lines hit: the
// lines are found from bit masks of 64-byte windows (a bit for each line
// feed, and for each place where the pattern may start), with no loop over
// a line's bytes, and a line kept is copied into place behind its stamp.
// Entered where a hit lies this close past the line before it, and left
// where this many bytes went by since the last line kept.
constexpr std::ptrdiff_t dense_hit = 256;
constexpr std::ptrdiff_t sparse_gap = 512;

// The walk compares the whole pattern wherever its two rarest bytes stand,
// at a cost of its length each time: a longer pattern is left to the
// search, which bounds what its compares cost.
constexpr std::size_t longest_walked = 16;

bool walks_dense_hits(const line_scan& s) {
    return s.mode == scan_mode::string && !s.pattern.bytes.empty() && s.pattern.bytes.size() <= longest_walked &&
           s.pattern.forms == nullptr && !s.pattern.finds_nothing;
}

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

// One window's masks: `feeds` and `starts` keep only the bits past the
// lines already taken.
struct walk_window {
    const char* base;
    std::uint64_t feeds, starts;
};

template <walk_kind kind>
walk_window load_window(const pattern_heads& p, const char* at) {
    const __m128i feeds = _mm_set1_epi8(line_feed);
    walk_window w{at, 0, 0};
    for (int piece = 0; piece < 4; ++piece) {
        __m128i bytes = load_piece(at + 16 * piece);
        w.feeds |= equal_bits(bytes, feeds, piece);
        if constexpr (kind == walk_kind::one_byte) w.starts |= equal_bits(bytes, p.first, piece);
        if constexpr (kind == walk_kind::two_or_more)
            w.starts |= equal_bits(load_piece(at + 16 * piece + p.first_offset), p.first, piece) &
                        equal_bits(load_piece(at + 16 * piece + p.second_offset), p.second, piece);
    }
    return w;
}

// Whether one of the places `starts` (bits from `base`) starts a hit: the
// pattern holds no CR or line feed, so a hit before a line feed lies inside
// its line's content. A two-byte pattern's both bytes were tested.
template <walk_kind kind>
bool holds_hit(const pattern_heads& p, std::uint64_t starts, const char* base) {
    if constexpr (kind != walk_kind::two_or_more) return starts != 0;
    for (; starts != 0; starts &= starts - 1)
        if (p.bytes.size() == 2 || std::memcmp(base + std::countr_zero(starts), p.bytes.data(), p.bytes.size()) == 0)
            return true;
    return false;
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
    return holds_hit<kind>(p, starts, title);
}

// The record's stamp and the blank after it as one piece, stored before each
// line kept; the line's copy overwrites what lies past the blank.
__m128i stamp_piece(const record_state& state) {
    char piece[16] = {};
    copy_stamp(piece, {state.title, state.title_size});
    piece[state.title_size] = ' ';
    return load_piece(piece);
}

// The line [from, from + size) at `to`, a piece at a time; the first two
// pieces are copied whatever the size.
void copy_walked_line(char* to, const char* from, std::ptrdiff_t size) {
    store_piece(to, load_piece(from));
    store_piece(to + 16, load_piece(from + 16));
    for (std::ptrdiff_t at = 32; at < size; at += 16) store_piece(to + at, load_piece(from + at));
}

// A new title's stamp piece, from its line (which has 16 bytes to read):
// a whole stamp, as nearly every one is, by masks made once.
__m128i stamp_piece(const char* line, const record_state& state) {
    if (state.title_size != date_stamp_width) return stamp_piece(state);
    const __m128i keep = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0);
    const __m128i blank = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0);
    return _mm_or_si128(_mm_and_si128(load_piece(line), keep), blank);
}

// The walk's place: the line start, where the output goes, and the record,
// whose flag and stamp size are held here too, since stores to the output
// could change them for all the compiler knows.
struct walk_place {
    const char* from;
    char* to;
    record_state& state;
    bool in_record;
    std::size_t stamp_size;
    __m128i stamp;
};

walk_place start_walk(record_state& state, const char* from, char* to) {
    return {
        from, to, state, state.in_record, state.title_size, state.in_record ? stamp_piece(state) : _mm_setzero_si128()};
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
            w.state = record_state{};
            w.in_record = false;
        } else if (!w.in_record) {
            // A title is searched only in its date stamp, and printed as it.
            save_title(w.state, {w.from, size});
            w.in_record = true;
            w.stamp_size = w.state.title_size;
            w.stamp = stamp_piece(w.from, w.state);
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
template <walk_kind kind>
const char* walk_lines_in_room(line_scan& s, const char* from, const char* end) {
    platform::text_output& out = s.out;
    const char* const last_window = end - window - window_slack;
    // The buffer is never left full.
    const char* const room_end = out.buffer + platform::output_buffer_size - 1;
    walk_place place = start_walk(s.state, from, out.buffer + out.used);
    const pattern_heads heads = heads_of(s.pattern);
    const char* kept_end = from;
    bool carry = false;
    const char* base = from;
    for (std::ptrdiff_t windows; (windows = windows_in_room(place.from, base, last_window, place.to, room_end)) > 0;) {
        for (; windows > 0; --windows, base += window) {
            walk_window w = load_window<kind>(heads, base);
            std::uint64_t hit_feeds = w.feeds;
            if constexpr (kind != walk_kind::every_line) {
                hit_feeds = hit_line_feeds(w.feeds, hit_starts<kind>(heads, w.starts, base), carry);
                // Hits in a title past its stamp count here too: the search then takes over a little later.
                if (hit_feeds != 0) kept_end = base;
                if (base - kept_end > sparse_gap) {
                    s.dense = false;
                    out.used = static_cast<std::size_t>(place.to - out.buffer);
                    return place.from;
                }
            }
            take_window_lines<kind>(heads, place, base, w.feeds, hit_feeds);
        }
    }
    out.used = static_cast<std::size_t>(place.to - out.buffer);
    return place.from;
}

// The same for a pattern of one byte or more, a copy for each kind.
const char* walk_hit_lines_in_room(line_scan& s, const char* from, const char* end) {
    if (s.pattern.bytes.size() == 1) return walk_lines_in_room<walk_kind::one_byte>(s, from, end);
    return walk_lines_in_room<walk_kind::two_or_more>(s, from, end);
}
#endif

// String mode, a pattern that every line holds: the clean lines [from, end)
// are all written, one after another, with no search.
void print_every_line(line_scan& s, const char* from, const char* end) {
    while (from < end) {
#if defined(__SSE2__)
        from = walk_lines_in_room<walk_kind::every_line>(s, from, end);
        if (from == end) return;
#endif
        from = print_one_line(s, from, end);
    }
}

bool every_line_hits(const line_scan& s) {
    return s.mode == scan_mode::string && s.pattern.bytes.empty() && s.pattern.forms == nullptr &&
           !s.pattern.finds_nothing;
}

// The first hit at or after the line start `from`. Raw bytes are searched
// for special bytes in the same pass; clean ones hold none.
hit_or_special find_hit(const line_scan& s, const char* from, const char* end, bool raw) {
    if (raw) return find_pattern_or_special(s.pattern, from, end);
    return {find_pattern(s.pattern, from, end), end};
}

const char* scan_clean_lines(line_scan& s, const char* from, const char* end);

// The lines [from, end): records printed, hits handled. Raw bytes are
// handled up to the line that holds the first special byte, whose start is
// returned; nullptr when every line was handled.
const char* scan_lines_from(line_scan& s, const char* from, const char* end, bool raw) {
    while (from < end) {
        if (s.state.printing) {
            const char* dirty = nullptr;
            from = print_record(s, from, end, raw, dirty);
            if (dirty != nullptr) return dirty;
            continue;
        }
#if defined(__SSE2__)
        if (s.dense) {
            // The walk takes clean bytes: raw ones are searched once for their first special byte.
            if (raw) return scan_clean_lines(s, from, end);
            from = walk_hit_lines_in_room(s, from, end);
            if (from == end) return nullptr;
        }
#endif
        hit_or_special found = find_hit(s, from, end, raw);
        if (found.hit == nullptr) {
            const char* dirty = found.clean_end == end ? nullptr : line_start(from, found.clean_end);
            pass_lines(s, from, dirty != nullptr ? dirty : end);
            return dirty;
        }
        const char *begin, *stop;
        if (found.hit - from <= near_hit) {
            std::tie(begin, stop) = walk_to_hit_line(s, from, found.hit, end);
        } else {
            begin = line_start(from, found.hit);
            stop = line_end(found.hit, end);
            pass_lines(s, from, begin);
        }
        // The search looked for special bytes only up to clean_end: the rest of the hit's line may hold one.
        if (stop >= found.clean_end && find_special_byte(found.clean_end, stop + 1) != nullptr) return begin;
        handle_hit_line(s, begin, found.hit, stop);
#if defined(__SSE2__)
        s.dense = found.hit - from < dense_hit && walks_dense_hits(s);
#endif
        from = stop + 1;
    }
    return nullptr;
}

// Raw lines [from, end) searched once for their first special byte: the
// lines before the one holding it are scanned as clean ones, and its start
// is returned; nullptr when there is none.
const char* scan_clean_lines(line_scan& s, const char* from, const char* end) {
    const char* special = find_special_byte(from, end);
    const char* dirty = special != nullptr ? line_start(from, special) : end;
    if (every_line_hits(s))
        print_every_line(s, from, dirty);
    else
        scan_lines_from(s, from, dirty, false);
    return special != nullptr ? dirty : nullptr;
}

}  // namespace

line_scan start_line_scan(scan_mode mode, const search_pattern& pattern, platform::text_output& out) {
    return {mode, prepare_pattern(pattern), out, {}};
}

line_place next_line_place(const line_scan& s) {
    if (!s.state.in_record) return line_place::title;
    return s.state.printing ? line_place::in_printed_record : line_place::in_record;
}

std::string_view current_title(const line_scan& s) { return {s.state.title, s.state.title_size}; }

void title_matched(line_scan& s) { s.state.in_record = s.state.printing = true; }

void title_passed(line_scan& s) { s.state.in_record = true; }

// Raw bytes are looked at once, for the pattern and the special bytes
// together. A pattern that matches no line, or every line (the empty one),
// gives that pass nothing to filter: the bytes are searched for their first
// special byte, and the lines before the one holding it are clean.
const char* scan_lines(line_scan& s, const char* from, const char* end, bool raw) {
    if (!raw && every_line_hits(s)) {
        print_every_line(s, from, end);
        return nullptr;
    }
    if (!raw || !s.pattern.bytes.empty()) return scan_lines_from(s, from, end, raw);
    return scan_clean_lines(s, from, end);
}

}  // namespace finder
