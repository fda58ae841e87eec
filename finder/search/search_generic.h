// The vector searches written once, over a small vector type that each
// instruction set's file supplies, its contract the concept `search_vector`
// below. A kernel file includes this after its target pragma and after the
// headers this one includes, so that all it instantiates here is built for
// its target and, being of a type of that file alone, used only there.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

namespace finder::generic {

template <typename V>
constexpr int lane_bits = 1;

template <typename V>
requires requires { V::lane_bits; }
constexpr int lane_bits<V> = V::lane_bits;

// What an instruction set's file supplies:
//   bytes      a GCC/Clang vector of signed char; ==, -, &, | and ~ work on it
//              a byte at a time, giving -1 where true;
//   marks(v)   a 64-bit mask of v's true bytes, byte 0 lowest, each byte
//              marked by the top bit of its lane_bits;
//   lane_bits  how many bits of `marks` stand for one byte, where not one.
template <typename V>
concept search_vector = requires(typename V::bytes v, signed char byte) {
    requires std::same_as < std::remove_cvref_t<decltype(v[0])>,
    signed char > ;
    { v == v } -> std::convertible_to<typename V::bytes>;
    { (v - v) | (v & ~v) } -> std::convertible_to<typename V::bytes>;
    { v + byte } -> std::convertible_to<typename V::bytes>;
    { V::marks(v) } -> std::same_as<std::uint64_t>;
    requires sizeof(typename V::bytes) * lane_bits<V> <= 64;  // every byte's lane in the mask
};

template <search_vector V>
constexpr std::ptrdiff_t width = sizeof(typename V::bytes);

template <search_vector V>
typename V::bytes load(const char* at) {
    typename V::bytes v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <search_vector V>
typename V::bytes splat(char byte) {
    typename V::bytes v{};
    return v + static_cast<signed char>(byte);
}

// The byte offset of the lowest mark.
template <search_vector V>
std::ptrdiff_t lowest_mark(std::uint64_t marks) {
    return std::countr_zero(marks) / lane_bits<V>;
}

// The byte offset of the highest mark.
template <search_vector V>
std::ptrdiff_t highest_mark(std::uint64_t marks) {
    return (63 - std::countl_zero(marks)) / lane_bits<V>;
}

// Tests the starts `candidates` marks from `s`; true when that ends the search,
// with the hit or where the search gave up in `found`.
template <search_vector V, auto Matches = kernel_parts::matches_at, auto Costly = kernel_parts::compares_too_costly>
bool walk_candidates(const prepared_pattern& p, const char* s, std::uint64_t candidates, std::ptrdiff_t advanced,
                     std::size_t& misses, kernel_parts::pair_result& found) {
    for (; candidates != 0; candidates &= candidates - 1) {
        const char* start = s + lowest_mark<V>(candidates);
        if (Matches(p, start)) {
            found = {start, nullptr};
            return true;
        }
        if (Costly(++misses, p.bytes.size(), advanced)) {
            found = {nullptr, start + 1};
            return true;
        }
    }
    return false;
}

// A round tests the starts [s, s + 2 width), all at or before `last`, by both
// filter bytes, with one test when none agrees; the full compare runs only
// where both do.
template <search_vector V, auto Matches, kernel_parts::pair_finder Rest, auto Costly, typename Filter>
kernel_parts::pair_result find_filtered(const prepared_pattern& p, const char* from, const char* last, Filter filter) {
    const char* s = from;
    std::size_t misses = 0;
    kernel_parts::pair_result found{};
    for (; last - s >= 2 * width<V> - 1; s += 2 * width<V>) {
        auto low = filter(s), high = filter(s + width<V>);
        if (V::marks(low | high) == 0) continue;
        if (walk_candidates<V, Matches, Costly>(p, s, V::marks(low), s - from, misses, found) ||
            walk_candidates<V, Matches, Costly>(p, s + width<V>, V::marks(high), s - from, misses, found))
            return found;
    }
    return Rest(p, s, last);
}

// Where both filter bytes agree, for the starts in the vector at `at`.
template <search_vector V>
struct pair_test {
    std::size_t rare_offset, second_offset;
    typename V::bytes rare, second;
    explicit pair_test(const prepared_pattern& p)
        : rare_offset(p.rare_offset),
          second_offset(p.second_offset),
          rare(splat<V>(p.bytes[p.rare_offset])),
          second(splat<V>(p.bytes[p.second_offset])) {}
    typename V::bytes operator()(const char* at) const {
        return (load<V>(at + rare_offset) == rare) & (load<V>(at + second_offset) == second);
    }
};

template <search_vector V>
kernel_parts::pair_result find_pair(const prepared_pattern& p, const char* from, const char* last) {
    return find_filtered<V, kernel_parts::matches_at, kernel_parts::find_pair_portable,
                         kernel_parts::compares_too_costly>(p, from, last, pair_test<V>(p));
}

// The same for a pattern of every form: each filter byte takes any of its
// values (as many as the one with more, the last repeated), a third byte
// of one value is tested too where there is one, and the full compare
// each form.
template <search_vector V, std::size_t Values, bool Third>
struct forms_test {
    const forms_filter& f;
    typename V::bytes third, first_values[Values], second_values[Values];
    explicit forms_test(const prepared_pattern& p) : f(p.forms->filter), third(splat<V>(f.third)) {
        for (std::size_t k = 0; k < Values; ++k) {
            first_values[k] = splat<V>(f.first[k]);
            second_values[k] = splat<V>(f.second[k]);
        }
    }
    // The first filter byte alone: the rarest.
    typename V::bytes first_passes(const char* at) const {
        auto a = load<V>(at + f.first_offset);
        auto passes = a == first_values[0];
        for (std::size_t k = 1; k < Values; ++k) passes |= a == first_values[k];
        return passes;
    }
    typename V::bytes operator()(const char* at) const {
        auto b = load<V>(at + f.second_offset);
        auto second_passes = b == second_values[0];
        for (std::size_t k = 1; k < Values; ++k) second_passes |= b == second_values[k];
        if constexpr (Third) return first_passes(at) & second_passes & (load<V>(at + f.third_offset) == third);
        return first_passes(at) & second_passes;
    }
};

template <search_vector V, std::size_t Values, bool Third>
kernel_parts::pair_result find_forms_pair(const prepared_pattern& p, const char* from, const char* last) {
    return find_filtered<V, kernel_parts::any_form_at, kernel_parts::find_forms_pair_portable,
                         kernel_parts::forms_compares_too_costly>(p, from, last, forms_test<V, Values, Third>(p));
}

template <search_vector V, bool Third>
const char* find_any_form_by_values(const prepared_pattern& p, const char* from, const char* end) {
    using kernel_parts::find_any_form_with;
    const forms_filter& f = p.forms->filter;
    std::size_t values = f.first_count > f.second_count ? f.first_count : f.second_count;
    if (values == 1) return find_any_form_with<find_forms_pair<V, 1, Third>>(p, from, end);
    if (values == 2) return find_any_form_with<find_forms_pair<V, 2, Third>>(p, from, end);
    return find_any_form_with<find_forms_pair<V, 3, Third>>(p, from, end);
}

template <search_vector V>
const char* find_any_form(const prepared_pattern& p, const char* from, const char* end) {
    if (p.forms->filter.has_third) return find_any_form_by_values<V, true>(p, from, end);
    return find_any_form_by_values<V, false>(p, from, end);
}

template <search_vector V>
const char* find_pattern(const prepared_pattern& p, const char* from, const char* end) {
    return kernel_parts::find_pattern_with<find_pair<V>>(p, from, end);
}

// Where the reading rules act in each byte of the vector at `at`: a Ctrl-Z,
// or a CR that no line feed follows; the byte after the vector is read too.
// The rule: memo_text::rules_act_at, a vector of positions at a time.
// The constructor is written out, so that it is built for the kernel's target.
template <search_vector V>
struct special_test {
    typename V::bytes cr, lf, ctrl_z;
    special_test()
        : cr(splat<V>(memo_text::carriage_return)),
          lf(splat<V>(memo_text::line_feed)),
          ctrl_z(splat<V>(memo_text::ctrl_z)) {}
    typename V::bytes operator()(const char* at) const {
        auto here = load<V>(at);
        // A CR (-1) less a line feed after it (-1 or 0) is -1 only where no
        // line feed follows, and 0 or 1 elsewhere: every bit but the lowest
        // is exact, whichever `marks` reads, and the compilers keep it to
        // three operations where an and-not became five.
        return ((here == cr) - (load<V>(at + kernel_parts::lone_cr_ahead) == lf)) | (here == ctrl_z);
    }
};

// First Ctrl-Z, or CR not followed by a line feed, in [from, end); two
// vectors a round, with one test when neither holds one.
template <search_vector V>
const char* find_special(const char* from, const char* end) {
    using namespace kernel_parts;
    const special_test<V> special;
    const char* s = from;
    for (; end - s >= 2 * width<V> + lone_cr_ahead; s += 2 * width<V>) {
        auto low = special(s), high = special(s + width<V>);
        if (V::marks(low | high) == 0) continue;
        std::uint64_t marks = V::marks(low);
        return marks != 0 ? s + lowest_mark<V>(marks) : s + width<V> + lowest_mark<V>(V::marks(high));
    }
    return find_special_portable(s, end);
}

// The marks below the lowest of `specials`: all of them when there is none.
inline std::uint64_t before_first(std::uint64_t specials) {
    return specials == 0 ? ~std::uint64_t{0} : (specials & (0 - specials)) - 1;
}

// The vectors a round of the one-pass search takes: enough that the loop's
// own work is small beside the tests.
inline constexpr std::ptrdiff_t one_pass_vectors = 4;

// The rounds of the pair filter before the rarest byte is tested alone: a
// hit that near is found sooner without the hand-over (frequent patterns,
// such as ':' or "END" on every few lines, took 3-7% more instructions).
inline constexpr std::ptrdiff_t rarest_after = 16;

// The round at `s` of the one-pass search, once its test showed something:
// the hit among its starts before its first special byte, else that byte;
// false when neither is there. Out of line, so that the loop keeps its
// vectors in registers. `Filter`, `Matches` and `Costly` as for find_filtered.
template <search_vector V, typename Filter = pair_test<V>, auto Matches = kernel_parts::matches_at,
          auto Costly = kernel_parts::compares_too_costly>
[[gnu::noinline]] bool one_pass_round(const prepared_pattern& p, const char* s, std::ptrdiff_t advanced,
                                      std::size_t& misses, kernel_parts::pair_result& found, hit_or_special& result) {
    const special_test<V> special;
    const Filter filter(p);
    std::uint64_t specials[one_pass_vectors];
    const char* special_at = nullptr;
    for (std::ptrdiff_t k = one_pass_vectors; k-- > 0;) {  // from the last: the first special byte is kept
        specials[k] = V::marks(special(s + k * width<V>));
        if (specials[k] != 0) special_at = s + k * width<V> + lowest_mark<V>(specials[k]);
    }
    for (std::ptrdiff_t k = 0; k < one_pass_vectors; ++k) {
        const char* at = s + k * width<V>;
        if (walk_candidates<V, Matches, Costly>(p, at, V::marks(filter(at)) & before_first(specials[k]), advanced,
                                                misses, found)) {
            result = {found.hit, special_at != nullptr ? special_at : s + one_pass_vectors * width<V>};
            return true;
        }
        if (specials[k] != 0) {
            result = {nullptr, special_at};
            return true;
        }
    }
    return false;
}

// The vectors at [at, at + width) tested for special bytes and, from the
// same load, for the pattern's rarest byte: the cheap round test below.
template <search_vector V>
struct special_or_rarest_test {
    special_test<V> special;
    typename V::bytes rarest;
    explicit special_or_rarest_test(const prepared_pattern& p) : rarest(splat<V>(p.bytes[p.rare_offset])) {}
    typename V::bytes operator()(const char* at) const { return special(at) | (load<V>(at) == rarest); }
};

// What a one-pass search carries from round to round, and its answer once
// `answered`.
struct one_pass {
    std::size_t misses = 0;
    kernel_parts::pair_result found{};
    hit_or_special result{};
    bool answered = false;
};

// The answer once the rounds have stopped at `s`: the round's, the two
// searches' from `s` for the bytes too few for a round, or from where the
// filter gave up, the linear search's.
template <kernel_parts::range_finder Find, kernel_parts::range_finder Linear, kernel_parts::special_finder Special>
hit_or_special one_pass_answer(const prepared_pattern& p, const one_pass& state, const char* s, const char* end) {
    if (!state.answered) return kernel_parts::hit_or_special_in_two<Find, Special>(p, s, end);
    if (state.found.gave_up == nullptr) return state.result;
    return kernel_parts::hit_or_special_in_two<Linear, Special>(p, state.found.gave_up, end);
}

// Whether the round at `s` holds a start the pair filter passes, or a
// special byte rare_offset past one. Out of line, so that the loop below
// keeps its vectors in registers.
template <search_vector V>
[[gnu::noinline]] bool pair_or_special_shows(const prepared_pattern& p, const char* s) {
    const special_test<V> special;
    const pair_test<V> pair(p);
    const char* at = s + p.rare_offset;
    auto sure = special(at) | pair(s);
    for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k) sure |= special(at + k * width<V>) | pair(s + k * width<V>);
    return V::marks(sure) != 0;
}

// The first round from `s` on that shows something, as a round of the
// pair filter would: its starts' rarest byte, and the special bytes
// rare_offset further on, are tested first, and only where they show the
// pair filter and the special bytes at the starts. Out of line, as its
// caller's calls would make the compiler build its constants in the loop.
template <search_vector V>
[[gnu::noinline]] kernel_parts::shown_round first_shown_round(const prepared_pattern& p, const char* start,
                                                              const char* s, const char* end, std::ptrdiff_t& alarms) {
    const special_or_rarest_test<V> test(p);
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const auto offset = static_cast<std::ptrdiff_t>(p.rare_offset);
    const std::ptrdiff_t ahead = kernel_parts::rarest_ahead(p);
    for (; end - s >= round + ahead; s += round) {
        auto shown = test(s + offset);
        for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k) shown |= test(s + offset + k * width<V>);
        if (V::marks(shown) == 0) continue;
        if (pair_or_special_shows<V>(p, s)) return {s, false};
        if (kernel_parts::rarest_too_common(++alarms, start, s, round)) return {s, true};
    }
    return {s, false};
}

// Whether [s, s + offset) holds a special byte, a vector at a time.
template <search_vector V>
bool special_before(const char* s, std::ptrdiff_t offset) {
    const special_test<V> special;
    auto shown = special(s);
    for (std::ptrdiff_t k = 1; k * width<V> < offset; ++k) shown |= special(s + k * width<V>);
    return V::marks(shown) != 0;
}

// The rounds of the one-pass search from `start` on that test the rarest
// byte alone, in the vectors the special bytes are tested in: at `s`, the
// starts [s, s + 4 width) and the special bytes rare_offset further on
// (`FirstShown`). A round where the pair filter or a special byte shows
// something is done again by one_pass_round; after one, the special bytes
// in the rare_offset bytes past it are looked at first. Where the rarest
// byte turns out common, it stops and returns where the pair filter goes on.
template <search_vector V, kernel_parts::round_finder FirstShown>
const char* rarest_rounds(const prepared_pattern& p, const char* from, const char* start, const char* end,
                          one_pass& state) {
    using namespace kernel_parts;
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const auto offset = static_cast<std::ptrdiff_t>(p.rare_offset);
    const std::ptrdiff_t ahead = rarest_ahead(p);
    bool behind = offset > 0;  // the special bytes in [s, s + offset) are not yet seen
    std::ptrdiff_t alarms = 0;
    const char* s = start;
    for (; end - s >= round + ahead; s += round) {
        if (!behind || !special_before<V>(s, offset)) {
            shown_round shown = FirstShown(p, start, s, end, alarms);
            s = shown.at;
            if (shown.common || end - s < round + ahead) break;
        }
        state.answered = one_pass_round<V>(p, s, s - from, state.misses, state.found, state.result);
        if (state.answered) return s;
        behind = offset > 0;
    }
    return s;
}

// find_pattern and find_special at once: a round tests the starts
// [s, s + 4 width) by both filter bytes and the same bytes for special
// ones, with one test when none shows. A pattern whose rarest byte is near
// its start has that byte tested alone after the first rounds
// (rarest_rounds): those, where a frequent pattern's next hit mostly is,
// cost what they did.
template <search_vector V, kernel_parts::round_finder FirstShown = first_shown_round<V>>
hit_or_special find_pattern_or_special(const prepared_pattern& p, const char* from, const char* end) {
    using namespace kernel_parts;
    const special_test<V> special;
    const pair_test<V> filter(p);
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const std::ptrdiff_t ahead = one_pass_ahead(p);
    const bool rarest = p.rare_offset <= static_cast<std::size_t>(round) && end - from > rarest_after * round;
    const char* pair_stop = rarest ? from + rarest_after * round : nullptr;  // where the rarest byte takes over
    one_pass state;
    const char* s = from;
    for (; end - s >= round + ahead; s += round) {
        if (s == pair_stop) {
            pair_stop = nullptr;
            s = rarest_rounds<V, FirstShown>(p, from, s, end, state);
            if (state.answered || end - s < round + ahead) break;
        }
        auto shown = special(s) | filter(s);
        for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k)
            shown |= special(s + k * width<V>) | filter(s + k * width<V>);
        if (V::marks(shown) == 0) continue;
        state.answered = one_pass_round<V>(p, s, s - from, state.misses, state.found, state.result);
        if (state.answered) break;
    }
    return one_pass_answer<find_pattern<V>, find_pattern_linear, find_special<V>>(p, state, s, end);
}

// Whether the round at `s` holds a special byte or a start the whole forms
// filter passes. Out of line, as pair_or_special_shows.
template <search_vector V, typename Filter>
[[gnu::noinline]] bool forms_or_special_shows(const prepared_pattern& p, const char* s) {
    const special_test<V> special;
    const Filter filter(p);
    auto sure = special(s) | filter(s);
    for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k) sure |= special(s + k * width<V>) | filter(s + k * width<V>);
    return V::marks(sure) != 0;
}

// The first round from `s` on that shows something to the whole forms filter
// or the special bytes, found by the special bytes and the filter's rarest
// byte alone; `common` where that byte has come too often (rarest_too_common)
// and the whole filter is the cheaper test from there on.
template <search_vector V, typename Filter>
[[gnu::noinline]] kernel_parts::shown_round first_forms_round(const prepared_pattern& p, const char* start,
                                                              const char* s, const char* end, std::ptrdiff_t& alarms) {
    const special_test<V> special;
    const Filter filter(p);
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const std::ptrdiff_t ahead = kernel_parts::one_pass_ahead(p);
    for (; end - s >= round + ahead; s += round) {
        auto shown = special(s) | filter.first_passes(s);
        for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k)
            shown |= special(s + k * width<V>) | filter.first_passes(s + k * width<V>);
        if (V::marks(shown) == 0) continue;
        if (forms_or_special_shows<V, Filter>(p, s)) return {s, false};
        if (kernel_parts::rarest_too_common(++alarms, start, s, round)) return {s, true};
    }
    return {s, false};
}

// The one-pass forms rounds from `s` on by the whole filter, up to the round
// that answers (state.answered) or too few bytes. Out of line, so that the
// loop keeps its vectors in registers.
template <search_vector V, typename Filter>
[[gnu::noinline]] const char* whole_forms_rounds(const prepared_pattern& p, const char* from, const char* s,
                                                 const char* end, one_pass& state) {
    using namespace kernel_parts;
    const special_test<V> special;
    const Filter filter(p);
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const std::ptrdiff_t ahead = one_pass_ahead(p);
    for (; end - s >= round + ahead; s += round) {
        auto shown = special(s) | filter(s);
        for (std::ptrdiff_t k = 1; k < one_pass_vectors; ++k)
            shown |= special(s + k * width<V>) | filter(s + k * width<V>);
        if (V::marks(shown) == 0) continue;
        state.answered = one_pass_round<V, Filter, any_form_at, forms_compares_too_costly>(p, s, s - from, state.misses,
                                                                                           state.found, state.result);
        if (state.answered) break;
    }
    return s;
}

// find_any_form and find_special at once: a round tests the starts
// [s, s + 4 width) by the forms filter's rarest byte and the same bytes for
// special ones, with one test when neither shows, and by the whole filter
// where one does; once the rarest byte is common, by the whole filter alone.
// Where the filter's compares cost too much, the linear search takes over,
// as in find_any_form.
template <search_vector V, std::size_t Values, bool Third>
hit_or_special find_forms_or_special_with(const prepared_pattern& p, const char* from, const char* end) {
    using namespace kernel_parts;
    using filter_type = forms_test<V, Values, Third>;
    constexpr std::ptrdiff_t round = one_pass_vectors * width<V>;
    const std::ptrdiff_t ahead = one_pass_ahead(p);
    one_pass state;
    std::ptrdiff_t alarms = 0;
    const char* s = from;
    for (; end - s >= round + ahead; s += round) {
        shown_round shown = first_forms_round<V, filter_type>(p, from, s, end, alarms);
        s = shown.at;
        if (end - s < round + ahead) break;
        if (shown.common) {  // nothing in that round
            s = whole_forms_rounds<V, filter_type>(p, from, s + round, end, state);
            break;
        }
        state.answered = one_pass_round<V, filter_type, any_form_at, forms_compares_too_costly>(
            p, s, s - from, state.misses, state.found, state.result);
        if (state.answered) break;
    }
    return one_pass_answer<find_any_form_with<find_forms_pair<V, Values, Third>>, find_any_form_linear,
                           find_special<V>>(p, state, s, end);
}

template <search_vector V, bool Third>
hit_or_special find_forms_or_special_by_values(const prepared_pattern& p, const char* from, const char* end) {
    const forms_filter& f = p.forms->filter;
    std::size_t values = f.first_count > f.second_count ? f.first_count : f.second_count;
    if (values == 1) return find_forms_or_special_with<V, 1, Third>(p, from, end);
    if (values == 2) return find_forms_or_special_with<V, 2, Third>(p, from, end);
    return find_forms_or_special_with<V, 3, Third>(p, from, end);
}

template <search_vector V>
hit_or_special find_any_form_or_special(const prepared_pattern& p, const char* from, const char* end) {
    if (p.forms->filter.has_third) return find_forms_or_special_by_values<V, true>(p, from, end);
    return find_forms_or_special_by_values<V, false>(p, from, end);
}

// A round looks at the line feeds at [s, s + width): one with an empty line
// after it ends the search; one without a CR before it clears all_cr_lf.
// The rule: memo_text::empty_line_at just past each line feed.
template <search_vector V>
empty_line find_empty_line(const char* from, const char* end) {
    using namespace kernel_parts;
    if (memo_text::empty_line_at(from, end)) return {from, true};
    const auto lf = splat<V>(memo_text::line_feed), cr = splat<V>(memo_text::carriage_return);
    bool all_cr_lf = true;
    const char* s = from + empty_line_behind;
    for (; end - s >= width<V> + empty_line_ahead; s += width<V>) {
        auto line_feeds = load<V>(s) == lf;
        auto next = load<V>(s + 1);
        auto next_empty = (next == lf) | ((next == cr) & (load<V>(s + 2) == lf));
        std::uint64_t ends = V::marks(line_feeds & next_empty);
        std::uint64_t bare = V::marks(line_feeds & ~(load<V>(s - empty_line_behind) == cr));
        if (ends != 0) {
            std::uint64_t upto = ends & (0 - ends);  // the first end, and every byte before it
            return {s + lowest_mark<V>(ends) + 1, all_cr_lf && (bare & (upto | (upto - 1))) == 0};
        }
        all_cr_lf = all_cr_lf && bare == 0;
    }
    return find_empty_line_after(from, s, end, all_cr_lf);
}

// The last line feed in [from, end): a vector a round, from the end back.
template <search_vector V>
const char* find_last_line_feed(const char* from, const char* end) {
    const auto lf = splat<V>(memo_text::line_feed);
    for (; end - from >= width<V>; end -= width<V>) {
        std::uint64_t marks = V::marks(load<V>(end - width<V>) == lf);
        if (marks != 0) return end - width<V> + highest_mark<V>(marks);
    }
    return kernel_parts::last_line_feed_in_bytes(from, end);  // fewer bytes than a vector
}

// `FirstShown`: first_shown_round, or one of the same rounds written for
// the instruction set.
template <search_vector V, kernel_parts::round_finder FirstShown = first_shown_round<V>>
constexpr search_kernels kernels_for(const char* name) {
    return {name,
            find_pattern<V>,
            find_special<V>,
            find_empty_line<V>,
            find_any_form<V>,
            find_last_line_feed<V>,
            find_pattern_or_special<V, FirstShown>,
            find_any_form_or_special<V>};
}

}  // namespace finder::generic
