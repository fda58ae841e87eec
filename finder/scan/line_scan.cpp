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
    std::memcpy(state.title, line.data(), state.title_size);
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
// The same for the lines of a record after its title, as long as the output
// buffer has room: each line is copied into place 16 bytes at a time as its
// line feed is looked for, so its bytes are read once, and the stamp, the
// blank and the CR LF are put around it. A piece may run past the line's
// end, in the buffer and in the block, never past either's end. Returns the
// start of the first line left to write: a title, or one that may not fit.
const char* print_lines_in_room(line_scan& s, const char* from, const char* end) {
    platform::text_output& out = s.out;
    const __m128i feeds = _mm_set1_epi8(line_feed);
    char* to = out.buffer + out.used;
    // A piece stored at `p` leaves room at p + 16 for the CR LF, and the buffer never full.
    const char* const last_piece = out.buffer + platform::output_buffer_size - 32;
    while (s.state.in_record && end - from >= 16) {
        char* line_to = to + s.state.title_size + 1;
        const char* at = from;
        int feed_bits = 0;
        for (;; at += 16) {
            char* piece_to = line_to + (at - from);
            if (end - at < 16 || piece_to > last_piece) {
                out.used = static_cast<std::size_t>(to - out.buffer);
                return from;
            }
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(piece_to), bytes);
            if ((feed_bits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds))) != 0) break;
        }
        const char* lf = at + std::countr_zero(static_cast<unsigned>(feed_bits));
        std::size_t size = line_content(from, lf).size();
        from = lf + 1;
        if (size == 0) {
            out.used = static_cast<std::size_t>(to - out.buffer);
            end_record(s);
            to = out.buffer + out.used;
            continue;
        }
        copy_stamp(to, {s.state.title, s.state.title_size});
        line_to[-1] = ' ';
        line_to[size] = '\r';
        line_to[size + 1] = '\n';
        to = line_to + size + 2;
    }
    out.used = static_cast<std::size_t>(to - out.buffer);
    return from;
}
#endif

#if defined(__SSE2__)
// A pattern that hits most lines is not searched for line by line: its lines
// are walked as the empty pattern's are, each copied into place as it is
// looked at for its line feed and for the pattern, and kept where it holds a
// hit. Entered where a hit lies this close past the line before it, and left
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

// The walk's step: 32 bytes, two vectors, which hold most lines whole.
constexpr std::ptrdiff_t step = 32;

struct step_bytes {
    __m128i low, high;
};

step_bytes load_step(const char* at) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))};
}

// A bit for each byte of the step that equals each byte of `of`.
unsigned equal_bits(step_bytes bytes, __m128i of) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.low, of))) |
           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.high, of))) << 16;
}

// The pattern and the two bytes that the walk tests at each place, the
// search's rarest two at their offsets (a one-byte pattern's byte twice).
// Past a step the walk reads `tail` more bytes for them and the compare.
struct pattern_heads {
    std::string_view bytes;
    __m128i first, second;
    std::size_t first_offset, second_offset;
    std::ptrdiff_t tail;
};

pattern_heads heads_of(const prepared_pattern& pattern) {
    std::string_view bytes = pattern.bytes;
    return {bytes,
            _mm_set1_epi8(bytes[pattern.rare_offset]),
            _mm_set1_epi8(bytes[pattern.second_offset]),
            pattern.rare_offset,
            pattern.second_offset,
            static_cast<std::ptrdiff_t>(bytes.size()) - 1};
}

// The first hit among `candidates`, the places in the step at `at` that
// hold both bytes, or nullptr: there the rest is compared. The pattern
// holds no CR or line feed, so a hit lies inside its line's content.
template <bool one_byte>
const char* first_hit(const pattern_heads& p, unsigned candidates, const char* at) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const char* c = at + std::countr_zero(candidates);
        if (one_byte || p.bytes.size() == 2 || std::memcmp(c, p.bytes.data(), p.bytes.size()) == 0) return c;
    }
    return nullptr;
}

// The places in the step at `at` (its bytes: `bytes`) that may start a hit,
// before its first line feed.
template <bool one_byte>
unsigned candidate_bits(const pattern_heads& p, const char* at, step_bytes bytes, unsigned feed_bits) {
    unsigned before_feed = (feed_bits & -feed_bits) - 1;
    if (one_byte) return equal_bits(bytes, p.first) & before_feed;
    return equal_bits(load_step(at + p.first_offset), p.first) & equal_bits(load_step(at + p.second_offset), p.second) &
           before_feed;
}

// A title line at `from`, a step and the tail before `end`: its stamp saved and
// printed at `to` where a hit lies inside it. Returns the next line's start.
template <bool one_byte>
const char* walk_title(line_scan& s, const pattern_heads& p, char*& to, const char* from, const char* end) {
    step_bytes bytes = load_step(from);
    const __m128i feeds = _mm_set1_epi8(line_feed);
    unsigned feed_bits = equal_bits(bytes, feeds);
    // A hit must end inside the stamp: only its first bytes can start one.
    unsigned starts = p.bytes.size() > date_stamp_width ? 0 : (1u << (date_stamp_width - p.bytes.size() + 1)) - 1;
    const char* hit = first_hit<one_byte>(p, candidate_bits<one_byte>(p, from, bytes, feed_bits) & starts, from);
    const char* lf = feed_bits != 0 ? from + std::countr_zero(feed_bits) : near_line_end(from + step, end);
    std::string_view line = line_content(from, lf);
    if (line.empty()) {
        s.state = record_state{};
        return lf + 1;
    }
    save_title(s.state, line);
    std::string_view stamp{s.state.title, s.state.title_size};
    if (hit == nullptr || static_cast<std::size_t>(hit - from) + p.bytes.size() > stamp.size()) return lf + 1;
    to = copy_stamp(to, stamp);
    *to++ = ' ';
    to = copy_stamp(to, stamp);
    to[0] = '\r';
    to[1] = '\n';
    to += 2;
    return lf + 1;
}

void store_step(char* to, step_bytes bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes.low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), bytes.high);
}

// Where a line's steps may go: a step may start at `steps_end` at most, and
// before the line's first hit at `search_end` at most.
struct step_limits {
    const char* steps_end;
    const char* search_end;
};

// A line of a record from `from`, copied to `line_to` a step at a time up
// to its line feed, which is returned, with its first hit in `hit` (or
// nullptr); nullptr where a step would pass the limits first.
template <bool one_byte>
const char* copy_record_line(const pattern_heads& p, step_limits limits, const char* from, char* line_to,
                             const char*& hit) {
    const __m128i feeds = _mm_set1_epi8(line_feed);
    unsigned feed_bits = 0;
    const char* at = from;
    for (;; at += step) {
        if (at > limits.search_end) return nullptr;
        step_bytes bytes = load_step(at);
        store_step(line_to + (at - from), bytes);
        feed_bits = equal_bits(bytes, feeds);
        unsigned candidates = candidate_bits<one_byte>(p, at, bytes, feed_bits);
        if (candidates != 0 && (hit = first_hit<one_byte>(p, candidates, at)) != nullptr) break;
        if (feed_bits != 0) return at + std::countr_zero(feed_bits);
    }
    while (feed_bits == 0) {
        at += step;
        if (at > limits.steps_end) return nullptr;
        step_bytes bytes = load_step(at);
        store_step(line_to + (at - from), bytes);
        feed_bits = equal_bits(bytes, feeds);
    }
    return at + std::countr_zero(feed_bits);
}

// String mode, clean lines from `from` while hits are dense and the output
// buffer has room: print_lines_in_room's walk, which keeps only the lines
// with a hit and takes titles and empty lines too. Returns the start of the
// first line left: one that may not fit, one too near `end` for a step, or,
// with `s.dense` cleared, one for the search to take on.
template <bool one_byte>
const char* print_hit_lines_in_room(line_scan& s, const char* from, const char* end) {
    platform::text_output& out = s.out;
    const pattern_heads heads = heads_of(s.pattern);
    char* to = out.buffer + out.used;
    // A step stored at `p` leaves room past it for the CR LF, and the buffer never full.
    const char* const last_step = out.buffer + platform::output_buffer_size - 2 * step;
    const char* kept_end = from;
    for (;;) {
        char* line_to = to + s.state.title_size + 1;
        std::ptrdiff_t reach = std::min(end - step - (one_byte ? 0 : heads.tail) - from, last_step - line_to);
        bool sparse = from - kept_end > sparse_gap;
        if (reach < 0 || sparse) {
            s.dense = !sparse;
            break;
        }
        if (!s.state.in_record) {
            char* before = to;
            from = walk_title<one_byte>(s, heads, to, from, end);
            if (to != before) kept_end = from;
            continue;
        }
        step_limits limits{from + reach, from + std::min(reach, kept_end + sparse_gap - from)};
        const char* hit = nullptr;
        const char* lf = copy_record_line<one_byte>(heads, limits, from, line_to, hit);
        if (lf == nullptr) {
            s.dense = hit != nullptr || limits.search_end == limits.steps_end;
            break;
        }
        std::size_t size = line_content(from, lf).size();
        from = lf + 1;
        if (hit != nullptr) {
            copy_stamp(to, {s.state.title, s.state.title_size});
            line_to[-1] = ' ';
            line_to[size] = '\r';
            line_to[size + 1] = '\n';
            to = line_to + size + 2;
            kept_end = from;
        } else if (size == 0) {
            s.state = record_state{};
        }
    }
    out.used = static_cast<std::size_t>(to - out.buffer);
    return from;
}
#endif

// String mode, a pattern that every line holds: the clean lines [from, end)
// are all written, one after another, with no search.
void print_every_line(line_scan& s, const char* from, const char* end) {
    while (from < end) {
#if defined(__SSE2__)
        from = print_lines_in_room(s, from, end);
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
            from = s.pattern.bytes.size() == 1 ? print_hit_lines_in_room<true>(s, from, end)
                                               : print_hit_lines_in_room<false>(s, from, end);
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
