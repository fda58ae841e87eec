// Lines are not taken one by one: the block is searched for the pattern as a
// whole, and the record state (title, match flag) is brought up to each hit
// by looking back from it to the nearest empty line, never further back than
// the previous hit. So no byte is looked at twice, and a block without hits
// costs one search and one short look back from its end. Where most lines
// hold a hit, a walk over the lines takes over from the search.
#include "finder/scan/line_scan.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "finder/scan/dense_walk.h"
#include "finder/scan/match_printer.h"
#include "finder/search/search_kernels.h"
#include "memo_text/memo_format.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// Set by the tests, to reach the narrower walks where a wider one would run.
std::atomic<walk_width> walk_width_limit{walk_width::avx2};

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
// Entered where a hit lies this close past the line before it.
constexpr std::ptrdiff_t dense_hit = 256;

// The walk compares the whole pattern wherever its two rarest bytes stand,
// at a cost of its length each time: a longer pattern is left to the
// search, which bounds what its compares cost.
constexpr std::size_t longest_walked = 16;

bool walks_dense_hits(const line_scan& s) {
    return s.mode == scan_mode::string && !s.pattern.bytes.empty() && s.pattern.bytes.size() <= longest_walked &&
           s.pattern.forms == nullptr && !s.pattern.finds_nothing;
}

#if defined(MEMO_WIDE_WALK)
// Whether the walk takes its windows in AVX2: where the search does, unless
// the tests say otherwise.
bool avx2_walk_runs() {
    static const bool runs = [] {
        std::string_view name = active_search_kernels().name;
        return name == "avx2" || name == "avx512";
    }();
    return runs && walk_width_limit.load(std::memory_order_relaxed) == walk_width::avx2;
}
#endif

[[gnu::noinline]] const char* walk_every_line(line_scan& s, const char* from, const char* end) {
#if defined(MEMO_WIDE_WALK)
    if (avx2_walk_runs()) return walk_every_line_avx2(s, from, end);
#endif
    return walk_lines_in_room<walk_kind::every_line, sse2_lanes>(s, from, end);
}

[[gnu::noinline]] const char* walk_hit_lines(line_scan& s, const char* from, const char* end) {
#if defined(MEMO_WIDE_WALK)
    if (avx2_walk_runs()) return walk_hit_lines_avx2(s, from, end);
#endif
    return walk_hit_lines_in_room<sse2_lanes>(s, from, end);
}
#endif

// String mode, a pattern that every line holds: the clean lines [from, end)
// are all written, one after another, with no search.
void print_every_line(line_scan& s, const char* from, const char* end) {
    while (from < end) {
#if defined(__SSE2__)
        from = walk_every_line(s, from, end);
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
            from = walk_hit_lines(s, from, end);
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

void limit_walk_width(walk_width widest) { walk_width_limit.store(widest, std::memory_order_relaxed); }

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
