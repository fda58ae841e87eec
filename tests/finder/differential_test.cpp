// The block scanner against the line-by-line model on many random texts.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "finder/scan/line_scan.h"
#include "generator/month_listing.h"
#include "tests/support/capture.h"
#include "tests/support/scan_model.h"

namespace {

using finder::scan_mode;
using namespace std::string_literals;

// Bytes that matter to the scan, weighted so that records, CRs and the
// occasional Ctrl-Z all turn up.
std::string random_text(std::mt19937& rng) {
    static const std::string alphabet = "aaaabbbcc#  \n\n\n\r\r\0\x82\x9f\x40-/:"s;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    std::size_t size = std::uniform_int_distribution<std::size_t>(0, percent(rng) < 5 ? 600000 : 3000)(rng);
    std::string text;
    while (text.size() < size) {
        int roll = percent(rng);
        if (roll == 0)
            text += '\x1a';
        else if (roll < 3)
            text.append(std::uniform_int_distribution<std::size_t>(100, 700)(rng), 'a');
        else if (roll < 5)
            text += "\r\n\r\n";
        else
            text += alphabet[pick(rng)];
    }
    return text;
}

std::string random_pattern(std::mt19937& rng, const std::string& text) {
    std::uniform_int_distribution<std::size_t> percent(0, 99);
    std::size_t roll = percent(rng);
    if (roll < 5) return "";
    if (roll < 10) return "a\rb";
    if (text.empty() || roll < 20) return std::string(1 + percent(rng) % 3, "ab#\x82"[percent(rng) % 4]);
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
    return text.substr(at, 1 + percent(rng) % 6);
}

// A filled-in month as the generator writes it, with notes added.
std::string random_memo(std::mt19937& rng) {
    std::uniform_int_distribution<int> percent(0, 99);
    std::string year = "/y" + std::to_string(1990 + percent(rng) % 40);
    std::string month = "/m" + std::to_string(1 + percent(rng) % 12);
    std::string_view arguments[] = {year, month};
    std::string listing;
    auto out = test_support::string_output(listing);
    auto december_2026 = [] { return std::optional<generator::year_month>{{2026, 12}}; };
    (void)generator::list_month(arguments, december_2026, *out);  // a month that lists: the call is whole
    (void)platform::flush(*out);                                  // into a string: nothing to fail
    // A note after the first colon with nothing on it, in some entries.
    std::string text;
    const std::string entry_end = "END\r\n\r\n";
    for (std::size_t at = 0, next; (next = listing.find(entry_end, at)) != std::string::npos; at = next) {
        next += entry_end.size();
        std::string entry = listing.substr(at, next - at);
        if (percent(rng) < 30) entry.insert(entry.find(":\r\n") + 1, "meeting \x89\xef\x8b\x63 at 10");
        text += entry;
    }
    return text;
}

void expect_same(scan_mode mode, const std::string& pattern, const std::string& text,
                 const test_support::scan_setup& setup) {
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    ASSERT_EQ(got.result, finder::scan_result::ok);
    ASSERT_EQ(got.out, test_support::scan_model(mode, pattern, text))
        << "pattern size " << pattern.size() << ", text size " << text.size() << ", piece " << setup.reader.piece_size
        << ", block " << setup.options.block_size << (setup.reader.seekable ? ", seekable" : ", a pipe")
        << (test_support::in_stretches(setup) ? ", stretch " + std::to_string(setup.options.stretch_size) +
                                                    ", threads " + std::to_string(setup.options.threads)
                                              : "")
        << (setup.reader.through_file ? ", from a file" : "");
}

// Scans `text` while the setup changes it into `after`: the output is that
// of the one or the other, or of it cut by a failed read; the scan never
// runs out of memory or fails to write. `out`, where given, gets the output.
void expect_before_or_after(scan_mode mode, const std::string& pattern, const std::string& text,
                            const std::string& after, const test_support::scan_setup& setup,
                            std::string* out = nullptr) {
    auto got = test_support::scan_bytes(mode, pattern, text, setup);
    ASSERT_NE(got.result, finder::scan_result::out_of_memory);
    ASSERT_NE(got.result, finder::scan_result::output_failed);
    bool failed = got.result == finder::scan_result::read_error;
    EXPECT_TRUE(test_support::is_output_before_or_after(got.out, failed, mode, pattern, text, after))
        << got.out.size() << " bytes, result " << static_cast<int>(got.result);
    if (out != nullptr) *out = std::move(got.out);
}

// Reads of every size; a small block in a third of the cases, so that lines
// taken piece by piece turn up in small texts, from a file or from a pipe.
test_support::scan_setup random_setup(std::mt19937& rng, std::size_t largest_piece) {
    test_support::scan_setup setup;
    setup.reader.piece_size = std::uniform_int_distribution<std::size_t>(1, largest_piece)(rng);
    if (rng() % 3 == 0) setup.options.block_size = std::uniform_int_distribution<std::size_t>(16, 400)(rng);
    setup.reader.seekable = rng() % 2 == 0;
    return setup;
}

TEST(differential_test, random_texts_match_the_model) {
    std::mt19937 rng(20261220);
    for (int round = 0; round < 1500; ++round) {
        std::string text = random_text(rng);
        std::string pattern = random_pattern(rng, text);
        auto setup = random_setup(rng, 70000);
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, pattern, text, setup);
    }
}

TEST(differential_test, generated_memos_match_the_model) {
    std::mt19937 rng(1990);
    const char* patterns[] = {"(Sun)", "05/03", "\x89\xef\x8b\x63", "meeting", ":", "", "END", "# 19", " ("};
    for (int round = 0; round < 60; ++round) {
        std::string text = random_memo(rng);
        test_support::scan_setup setup{
            .reader = {.piece_size = static_cast<std::size_t>(1 + round * 97), .seekable = round % 2 == 0}};
        if (round % 3 == 1)
            setup.options.block_size = 40 + static_cast<std::size_t>(round);  // the headers are 58 bytes
        for (const char* pattern : patterns)
            for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, pattern, text, setup);
    }
}

// Long memos that are mostly clean, with a few lone CRs, CR-only lines and
// Ctrl-Zs dropped in: blocks scanned as read meet blocks that need cleaning.
TEST(differential_test, long_memos_with_scattered_special_bytes) {
    std::mt19937 rng(7);
    const char* patterns[] = {"(Sun)", "meeting", "\x89\xef\x8b\x63", ":", "", "0/1", "ing at"};
    const char* specials[] = {"\r", "\r\r", "\r\n\r\r\n", "\x1a", "\n\r\n", "\r\r\r\n"};
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 700000) text += random_memo(rng);
        int drops = std::uniform_int_distribution<int>(0, 4)(rng);
        for (int i = 0; i < drops; ++i) {
            std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
            text.insert(at, specials[std::uniform_int_distribution<std::size_t>(0, 5)(rng)]);
        }
        const char* pattern = patterns[round % 7];
        test_support::scan_setup setup{
            .reader = {.piece_size = round % 3 == 0 ? std::size_t{4099} : std::size_t{1} << 20}};
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, pattern, text, setup);
    }
}

// Long lines against small blocks: every line is taken piece by piece, with
// patterns that cross the cuts, CRs and Ctrl-Zs inside the lines.
TEST(differential_test, lines_longer_than_the_block) {
    std::mt19937 rng(2026);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::size_t lines = rng() % 8;
        for (std::size_t i = 0; i < lines; ++i) {
            std::size_t size = rng() % 4 == 0 ? 0 : rng() % 300;
            for (std::size_t j = 0; j < size; ++j) text += "aab\r"[rng() % (j % 50 == 0 ? 4 : 3)];
            if (rng() % 40 == 0) text += '\x1a';
            text += rng() % 2 ? "\r\n" : "\n";
        }
        if (!text.empty() && rng() % 2) text.pop_back();
        std::string pattern = round % 9 == 0 ? "" : std::string(1 + rng() % 12, 'a') + (rng() % 2 ? "b" : "");
        test_support::scan_setup setup{
            .reader = {.piece_size = 1 + rng() % 100,
                       .seekable = round % 2 == 0,
                       .fail_after_text = round % 5 == 0 && text.find('\x1a') != std::string::npos},
            .options = {.block_size = 16 + rng() % 64, .parallel_from = test_support::never_parallel}};
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, pattern, text, setup);
    }
}

// A line from a pipe that outgrows what is kept in memory goes on in a
// temporary file and, where it matches, is written back from there: hits
// inside and outside what was kept, across the point where it went to the
// file and across a read's cut, CRs there, titles and lines of a record.
TEST(differential_test, a_line_from_a_pipe_past_what_is_kept_matches_the_model) {
    const std::size_t kept = 64;
    std::vector<std::string> lines;
    for (std::size_t hit : {std::size_t{0}, kept - 2, kept - 1, kept, kept + 1, 3 * kept, 8 * kept}) {
        for (const char* cr : {"", "\r", "\r\r"}) {
            std::string line = std::string(hit, 'a') + cr + "hit" + std::string(2 * kept, 'b');
            std::string cr_at_the_point = std::string(kept, 'a') + cr + std::string(hit, 'a') + "hit";
            lines.insert(lines.end(), {line, cr_at_the_point, std::string(hit + 4 * kept, 'b') + cr});
        }
    }
    for (const std::string& line : lines) {
        for (const std::string& text : {line + "\r\nnext hit\r\n\r\nT\r\n", "T\r\n" + line + "\r\n\r\nT hit\r\n"}) {
            for (std::size_t block : {std::size_t{16}, std::size_t{60}, std::size_t{200}}) {
                for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
                    test_support::scan_setup setup{
                        .reader = {.piece_size = piece, .seekable = false},
                        .options = {
                            .block_size = block, .parallel_from = test_support::never_parallel, .kept_line = kept}};
                    for (scan_mode mode : {scan_mode::title, scan_mode::string})
                        for (const char* pattern : {"hit", "ah", "", "b"}) expect_same(mode, pattern, text, setup);
                }
            }
        }
    }
    std::mt19937 rng(37);
    for (int round = 0; round < 1000; ++round) {
        std::string text;
        for (std::size_t i = rng() % 6; i > 0; --i) {
            for (std::size_t j = rng() % 700; j > 0; --j) text += "aab\r"[rng() % (j % 40 == 0 ? 4 : 3)];
            if (rng() % 3 == 0) text += "hit";
            text += rng() % 4 == 0 ? "\r\n\r\n" : "\r\n";
        }
        test_support::scan_setup setup{.reader = {.piece_size = 1 + rng() % 300, .seekable = false},
                                       .options = {.block_size = 16 + rng() % 100,
                                                   .parallel_from = test_support::never_parallel,
                                                   .kept_line = rng() % 200}};
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            for (const char* pattern : {"hit", "ab"}) expect_same(mode, pattern, text, setup);
    }
}

// The parallel scan with stretches so small that their cuts fall
// everywhere: inside a CR LF, a pattern, next to empty lines and Ctrl-Zs.
// One thread and several must give the model's bytes.
TEST(differential_test, parallel_stretches_match_the_model) {
    std::mt19937 rng(13);
    for (int round = 0; round < 500; ++round) {
        std::string text = round % 2 ? random_text(rng) : random_memo(rng);
        if (text.size() > 20000) text.resize(20000);
        std::string pattern = random_pattern(rng, text);
        test_support::scan_setup setup = random_setup(rng, 5000);
        setup.reader.seekable = true;
        setup.reader.through_file = round % 4 == 1;  // read by offset through the system's file input
        setup.options = {.block_size = std::uniform_int_distribution<std::size_t>(16, 4000)(rng),
                         .parallel_from = test_support::always_parallel,
                         .stretch_size = 1 + rng() % (round % 3 == 0 ? 8 : 400),
                         .held_output = round % 2 ? 0 : rng() % 300};  // stretches wait for their turn to write
        // Six threads: once the output presses, the ones past the fourth stop.
        // Two growing to six: the first stretch to show dense output starts four more.
        for (auto [threads, dense_threads] : {std::pair{1u, 1u}, {3u, 3u}, {6u, 6u}, {2u, 6u}}) {
            setup.options.threads = threads;
            setup.options.dense_threads = dense_threads;
            for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, pattern, text, setup);
        }
    }
}

namespace file_change {

struct path {
    const char* name;
    bool parallel;
    unsigned threads;
    unsigned dense_threads = 0;  // 0: as many as `threads`
};
constexpr path paths[] = {{"one thread", false, 0},
                          {"stretches on one thread", true, 1},
                          {"stretches, 3 threads", true, 3},
                          {"stretches, 2 threads and 5 once the output is dense", true, 2, 5}};
constexpr std::uint64_t stretch = 1000;

// The scan as path `p` runs it, in blocks of `block` bytes and, where it has
// them, in stretches of `stretch_size`.
// The block size the programs read in.
constexpr std::size_t usual_block = finder::scan_options{}.block_size;

finder::scan_options options_for(const path& p, std::size_t block = usual_block, std::uint64_t stretch_size = stretch) {
    return {.block_size = block,
            .parallel_from = p.parallel ? test_support::always_parallel : test_support::never_parallel,
            .stretch_size = stretch_size,
            .threads = p.threads,
            .dense_threads = p.dense_threads};
}

std::string months() {
    std::mt19937 rng(21);
    std::string text;
    while (text.size() < 12 * stretch) text += random_memo(rng);
    return text;
}

// Points that matter to the parallel scan: inside a stretch, at a stretch's
// start, and inside a boundary search (after a stretch starts, before the
// first empty line after it).
std::vector<std::size_t> cut_points(const std::string& text) {
    std::vector<std::size_t> points = {2 * stretch + stretch / 2, 3 * stretch, 3 * stretch + 1};
    for (std::size_t b : test_support::record_boundaries(text))
        if (b > 5 * stretch + 2) {
            points.push_back(b - 2);
            break;
        }
    return points;
}

}  // namespace file_change

// A file that was shorter than its size at open, or that grew: every path
// reads it to its end, as the end of the file would be anywhere else.
TEST(differential_test, a_file_shorter_or_longer_than_at_open_is_read_to_its_end) {
    using namespace file_change;
    std::string text = months();
    for (const path& p : paths) {
        for (std::size_t cut : cut_points(text)) {
            for (std::uint64_t recorded : {std::uint64_t{text.size()}, std::uint64_t{cut / 2}}) {
                SCOPED_TRACE(std::string(p.name) + ", cut at " + std::to_string(cut) + ", size at open " +
                             std::to_string(recorded));
                test_support::scan_setup setup{
                    .reader = {.piece_size = 4096}, .options = options_for(p), .faults = {.recorded_size = recorded}};
                std::string seen = recorded < cut ? text : text.substr(0, cut);
                for (scan_mode mode : {scan_mode::title, scan_mode::string}) expect_same(mode, ":", seen, setup);
            }
        }
    }
}

// One positioned read finds the file ending early, and the reads after it
// find it whole again. The text ends there, or, where another thread had
// read past that point already, at a later record boundary: never a part
// written twice or passed over. The one-thread path reads positioned only
// to print a long line again; where that finds the end, the text ends
// before the line.
TEST(differential_test, a_read_that_ends_early_ends_the_text_there) {
    using namespace file_change;
    std::string text = months();
    std::vector<std::size_t> bounds = test_support::record_boundaries(text);
    for (const path& p : paths) {
        for (std::size_t block : {std::size_t{64}, usual_block}) {
            for (std::size_t cut : cut_points(text)) {
                auto later = std::upper_bound(bounds.begin(), bounds.end(), cut);
                std::size_t second = later + 1 < bounds.end() ? later[1] : text.size();
                for (scan_mode mode : {scan_mode::title, scan_mode::string}) {
                    for (const char* pattern : {":", "", "(Sun)"}) {
                        SCOPED_TRACE(std::string(p.name) + ", block " + std::to_string(block) + ", cut at " +
                                     std::to_string(cut) + ", pattern " + pattern);
                        test_support::scan_setup setup{.reader = {.piece_size = 4096},
                                                       .options = options_for(p, block),
                                                       .faults = {.early_end_at = cut}};
                        auto got = test_support::scan_bytes(mode, pattern, text, setup);
                        EXPECT_EQ(got.result, finder::scan_result::ok);
                        bool stretches = test_support::in_stretches(setup);
                        std::size_t from = test_support::line_start(text, cut), to = stretches ? second : cut;
                        EXPECT_TRUE(
                            test_support::is_output_of_a_prefix(got.out, mode, pattern, text, from, to, !stretches))
                            << got.out.size() << " bytes";
                    }
                }
            }
        }
    }
}

// One byte changes in place after the first read that covers it: at the
// seams where stretches meet (the empty line just past a stretch's start,
// which the scan before and the stretch's own search both read), inside a
// line read again to be written, and inside a title. No read comes up
// short, so the text does not end there: every path gives the file before
// or after, or fails.
TEST(differential_test, a_byte_changed_during_the_scan_gives_the_file_before_or_after) {
    using namespace file_change;
    struct text_case {
        std::string name;
        std::string text;
        std::vector<std::size_t> at;
        std::size_t block;
    };
    std::vector<text_case> cases;
    std::string memo = months();
    text_case seams{"seams", memo, {}, usual_block};
    for (std::uint64_t edge = stretch; edge < memo.size(); edge += stretch) {
        std::size_t empty = memo.find("\r\n\r\n", edge) + 2;
        seams.at.insert(seams.at.end(), {edge, empty, empty + 1});
    }
    cases.push_back(seams);
    const std::string long_line = "T\r\n" + std::string(3 * stretch, 'a') + "zqxj\r\n\r\nnext zqxj\r\n";
    cases.push_back({"a long line", long_line, {700, 1003, 2500}, 64});
    std::size_t title = memo.find("# ", 4 * stretch);
    cases.push_back({"a title", memo, {title + 3, title + 12, title + 13}, usual_block});
    for (const text_case& c : cases) {
        for (std::size_t at : c.at) {
            for (char to : {'x', '\n', '\r', '\x1a'}) {
                std::string after = c.text;
                after[at] = to;
                for (const path& p : paths) {
                    test_support::scan_setup setup{.reader = {.piece_size = 300},
                                                   .options = options_for(p, c.block),
                                                   .faults = {.change_at = at, .change_to = to}};
                    for (scan_mode mode : {scan_mode::title, scan_mode::string}) {
                        for (const std::string pattern : {":", "(Sun)", "zqxj", ""}) {
                            SCOPED_TRACE(c.name + ", byte " + std::to_string(at) + " to " + std::to_string(to) + ", " +
                                         p.name + ", pattern " + pattern);
                            expect_before_or_after(mode, pattern, c.text, after, setup);
                        }
                    }
                }
            }
        }
    }
}

// An entry of March 2001 with a note on its first colon line.
std::string entry_of_2001(int day, const std::string& note) {
    char header[24];
    std::snprintf(header, sizeof header, "# 2001/03/%02d (Sat) ", day % 28 + 1);
    return header + std::string(39, '-') + "\r\n:" + note + "\r\n:\r\n:\r\nEND\r\n\r\n";
}

// The stretch after a seam is first scanned from a later boundary than the
// one the scan before ended at (the empty line just past the seam lost its
// line feed between their reads), and that first scan is dropped inside a
// long line it prints. The scan again, on the same thread with the same
// memory, starts from nothing the dropped scan left: every run gives the
// file before or after, or fails. The long lines are just over the sizes
// the scan reads, writes and reads again in.
TEST(differential_test, a_stretch_scanned_again_starts_fresh_after_a_dropped_long_line) {
    using namespace file_change;
    constexpr std::uint64_t seam_stretch = 4096;
    struct layout {
        std::size_t block, line;
    } layouts[] = {{4096, 3073},
                   {4096, 65537},
                   {4096, 200000},
                   {usual_block, usual_block / 4 * 3 + 1},
                   {usual_block, usual_block + 1}};
    for (const layout& l : layouts) {
        std::string text;
        for (int day = 0; text.size() < seam_stretch + 300; ++day) text += entry_of_2001(day, "");
        const std::size_t seam = text.find("\r\n\r\n", seam_stretch - 2) + 2;  // the empty line past the seam
        const std::size_t later = text.find("\r\n\r\n", seam + 2) + 4;         // the next record start
        std::string note;
        while (note.size() < l.line) note += "cd";
        text.insert(text.find(':', later) + 1, note.substr(0, l.line));
        for (int day = 0; day < 40; ++day) text += entry_of_2001(day, "ab");
        const std::size_t at = seam + 1;  // the empty line's line feed
        std::string after = text;
        after[at] = 'x';
        for (const path& p : paths) {
            if (!p.parallel) continue;
            test_support::scan_setup setup{.reader = {.piece_size = 65536},
                                           .options = options_for(p, l.block, seam_stretch),
                                           .faults = {.change_at = at, .change_to = 'x'}};
            for (scan_mode mode : {scan_mode::title, scan_mode::string}) {
                for (const std::string pattern : {"# 2001", "cd"}) {
                    SCOPED_TRACE(std::string(p.name) + ", block " + std::to_string(l.block) + ", line " +
                                 std::to_string(l.line) + ", pattern " + pattern);
                    expect_before_or_after(mode, pattern, text, after, setup);
                }
            }
        }
    }
}

// A month file of 4 MiB whose last entry has a long note across the point
// where two 1 MiB stretches meet, then an entry with a 3 MiB line. The colon
// line after the note turns into a CR between the two stretches' reads, so
// the stretch after the seam first starts a record later and is dropped
// while it prints the 3 MiB line; scanned again, it gives the file before
// (a run on one thread) or after, or fails.
TEST(differential_test, a_colon_line_turned_to_a_cr_beside_a_long_line_gives_the_file_before_or_after) {
    constexpr std::size_t seam = 4u << 20;
    std::string text;
    for (int day = 0; text.size() < seam - 40000; ++day) text += entry_of_2001(day, "");
    std::string ab, cd;
    while (ab.size() + text.size() < seam + 19000) ab += "ab";
    while (cd.size() < (3u << 20)) cd += "cd";
    text += entry_of_2001(1, ab);
    const std::size_t at = text.size() - std::string_view(":\r\n:\r\nEND\r\n\r\n").size() +
                           3;  // the colon after the note
    text += entry_of_2001(2, cd);
    for (int day = 3; day < 40; ++day) text += entry_of_2001(day, "");
    ASSERT_EQ(text[at], ':');
    std::string after = text;
    after[at] = '\r';
    for (unsigned threads : {1u, 3u, 0u}) {
        test_support::scan_setup setup{.reader = {.piece_size = 1u << 20},
                                       .options = {.parallel_from = test_support::always_parallel,
                                                   .stretch_size = threads != 0 ? std::uint64_t{1} << 20 : 0,
                                                   .threads = threads},
                                       .faults = {.change_at = at, .change_to = '\r'}};
        for (scan_mode mode : {scan_mode::title, scan_mode::string}) {
            for (const std::string pattern : {"# 2001", "cd"}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, pattern " + pattern);
                std::string out;
                expect_before_or_after(mode, pattern, text, after, setup, &out);
                if (threads == 1) {
                    EXPECT_EQ(out, test_support::scan_model(mode, pattern, text));
                }
            }
        }
    }
}

// The byte changed is in a hit that two pieces of a long line share, found
// across the cut: the line read again to be written is the line as found,
// or the run fails before any of the changed hit is written. The long line
// is a line of a record, and a title.
TEST(differential_test, a_hit_changed_across_the_pieces_of_a_long_line_is_never_half_written) {
    using namespace file_change;
    const std::string line = std::string(3000, 'a') + "zqxj" + std::string(2000, 'a') + "\r\n\r\n";
    for (const std::string& text : {"T\r\n" + line, line}) {
        const std::size_t hit = text.find("zqxj");
        for (const path& p : paths) {
            for (std::size_t block = 16; block < 100; block += 3) {
                for (std::size_t at = hit; at < hit + 4; ++at) {
                    std::string after = text;
                    after[at] = 'Q';
                    test_support::scan_setup setup{.reader = {.piece_size = 1 << 20},
                                                   .options = options_for(p, block),
                                                   .faults = {.change_at = at, .change_to = 'Q'}};
                    for (scan_mode mode : {scan_mode::title, scan_mode::string}) {
                        SCOPED_TRACE(std::string(p.name) + ", block " + std::to_string(block) + ", byte " +
                                     std::to_string(at) + (text == line ? ", a title" : ", a line"));
                        expect_before_or_after(mode, "zqxj", text, after, setup);
                    }
                }
            }
        }
    }
}

// The parallel scan in stretches of `stretch` bytes on `threads` threads,
// read 64 KiB at a time, every byte read counted in `read`.
test_support::scan_setup counted_stretches(std::uint64_t stretch, unsigned threads, std::atomic<std::uint64_t>& read) {
    return {.reader = {.piece_size = 65536, .bytes_read = &read},
            .options = {.parallel_from = test_support::always_parallel, .stretch_size = stretch, .threads = threads}};
}

// A line that never ends costs one pass, however many stretches start in
// it: the bytes read stay a small multiple of the file's, where searching
// every stretch to the line's end would read it once for each.
TEST(differential_test, one_endless_line_is_read_about_once) {
    std::string nuls = std::string(1u << 20, '\0') + "\nzz hit\n", crs;
    for (int i = 0; i < (1 << 18); ++i) crs += "abc\r";  // CR alone ends no line
    for (const std::string& text : {nuls, crs + "hit\n"}) {
        for (unsigned threads : {1u, 3u}) {
            std::atomic<std::uint64_t> read{0};
            test_support::scan_setup setup = counted_stretches(4096, threads, read);
            expect_same(scan_mode::string, "hit", text, setup);
            EXPECT_LE(read.load(), 3 * text.size()) << threads << " threads";
        }
    }
}

// A run of CRs that starts a line is an empty line only where its line feed
// comes by the next point where stretches meet: the search for a stretch's
// first boundary stops at the stretch's end, and does not follow the run to
// its end, however far that is. Lines of CRs across a stretch's edge, in
// small stretches, still give the model's bytes.
TEST(differential_test, a_run_of_crs_is_followed_no_further_than_the_stretch) {
    std::mt19937 rng(6);
    std::string memo;
    while (memo.size() < (1u << 20) - 3000) memo += random_memo(rng);
    const std::string crs(6u << 20, '\r');
    std::string text = memo + std::string(4000, 'x') + "\n" + crs + "\r\n" + memo;
    for (unsigned threads : {1u, 3u}) {
        std::atomic<std::uint64_t> read{0};
        test_support::scan_setup setup = counted_stretches(1u << 20, threads, read);
        expect_same(scan_mode::title, "(Sun)", text, setup);
        // The scan reads the run once, and each stretch in it once more.
        EXPECT_LT(read.load(), text.size() + crs.size() + (1u << 20)) << threads << " threads";
    }
    for (int round = 0; round < 300; ++round) {
        std::string small = random_memo(rng).substr(0, 3000);
        std::size_t at = test_support::line_start(small, 200 + rng() % 2500);
        small.insert(at, std::string(1 + rng() % 40, '\r') + "\n");
        test_support::scan_setup setup = random_setup(rng, 500);
        setup.reader.seekable = true;
        std::uint64_t stretch_size = 1 + rng() % 200;
        setup.options = {.block_size = 16 + rng() % 300,
                         .parallel_from = test_support::always_parallel,
                         .stretch_size = stretch_size,
                         .threads = 1 + static_cast<unsigned>(round % 3)};
        for (scan_mode mode : {scan_mode::title, scan_mode::string})
            for (const char* pattern : {":", "(Sun)", ""}) expect_same(mode, pattern, small, setup);
    }
}

// A run that writes nothing still notices, every few MiB, that the reader
// of its output has gone, on either path, and ends as a failed write.
TEST(differential_test, a_departed_reader_stops_a_silent_run) {
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < (24u << 20)) text += random_memo(rng);
    for (bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "one thread");
        std::atomic<std::uint64_t> read{0};
        test_support::scan_setup setup{
            .reader = {.bytes_read = &read},
            .options = {.parallel_from = parallel ? test_support::always_parallel : test_support::never_parallel,
                        .threads = 3},
            .output_gone = [](void*) { return true; }};
        auto got = test_support::scan_bytes(scan_mode::string, "zyzzyva", text, setup);
        EXPECT_EQ(got.result, finder::scan_result::output_failed);
        EXPECT_EQ(got.out, "");
        EXPECT_LT(read.load(), text.size() / 2);
    }
}

// A write that fails stops every thread and their reads, and fails the
// run, whichever thread writes it: the one whose stretch is at the turn, or
// the one that brings the turn to a stretch scanned before it and writes
// what that stretch handed over (the last write, often). Before the stop
// each thread reads at most the few stretches its buffers let it hold.
TEST(differential_test, a_failed_write_stops_every_thread) {
    std::mt19937 rng(8);
    std::string text;
    while (text.size() < (24u << 20)) text += random_memo(rng);
    test_support::scan_setup setup{.options = {.parallel_from = test_support::always_parallel,
                                               .stretch_size = std::uint64_t{1} << 20,
                                               .threads = 3}};
    const std::uint64_t whole = test_support::scan_bytes(scan_mode::string, "", text, setup).out.size();
    // Three threads, and two that grow to six once their stretches show the output dense.
    for (auto [threads, dense_threads, fails_past] : {std::tuple{3u, 3u, std::uint64_t{0}},
                                                      {3u, 3u, (std::uint64_t{1} << 20) + 17},
                                                      {3u, 3u, whole - 1},
                                                      {3u, 3u, whole - 1},
                                                      {3u, 3u, whole - 1},
                                                      {2u, 6u, (std::uint64_t{1} << 20) + 17},
                                                      {2u, 6u, whole - 1},
                                                      {2u, 6u, whole - 1}}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(dense_threads) +
                     " once dense, fails past " + std::to_string(fails_past));
        setup.options.threads = threads;
        setup.options.dense_threads = dense_threads;
        // Small stretches for the run that grows: it grows only after a few for each thread.
        setup.options.stretch_size = threads == dense_threads ? std::uint64_t{1} << 20 : std::uint64_t{1} << 18;
        std::atomic<std::uint64_t> read{0};
        setup.reader.bytes_read = &read;
        setup.output_fails_past = fails_past;
        auto got = test_support::scan_bytes(scan_mode::string, "", text, setup);
        EXPECT_EQ(got.result, finder::scan_result::output_failed);
        EXPECT_LE(got.out.size(), fails_past);
        if (fails_past < whole / 2) {
            EXPECT_LT(read.load(), text.size() / 2);
        }
    }
}

// A long line that matches is read again to be printed. Where the file has
// shrunk since, and no longer holds the line so far, the text ends before
// the line: nothing of it is written, on either path.
TEST(differential_test, a_long_line_the_file_no_longer_holds_is_not_written) {
    const std::string title = "# 1990/05/03 (Thu)\r\n";
    const std::string line = std::string(70000, 'a') + "hit";
    struct one_case {
        scan_mode mode;
        std::string text;
        std::size_t cut;
    } cases[] = {
        {scan_mode::string, title + line + "\r\n\r\n", title.size() + 1000},   // in the first piece read again
        {scan_mode::string, title + line + "\r\n\r\n", title.size() + 66000},  // past it
        {scan_mode::title, line + "\r\nnext\r\n\r\n", 66000},
    };
    for (const one_case& c : cases) {
        for (bool parallel : {false, true}) {
            SCOPED_TRACE(std::to_string(c.cut) + (parallel ? ", stretches" : ", one thread"));
            // Small blocks: the line is taken piece by piece.
            test_support::scan_setup setup{
                .reader = {.piece_size = 4096},
                .options = {.block_size = 16,
                            .parallel_from = parallel ? test_support::always_parallel : test_support::never_parallel,
                            .stretch_size = 1u << 20,
                            .threads = 1},
                .faults = {.early_end_at = c.cut, .early_end_stays = true}};
            auto got = test_support::scan_bytes(c.mode, "hit", c.text, setup);
            EXPECT_EQ(got.result, finder::scan_result::ok);
            std::string before_the_line = c.text.substr(0, test_support::line_start(c.text, c.cut));
            EXPECT_TRUE(got.out == test_support::scan_model(c.mode, "hit", before_the_line))
                << got.out.size() << " bytes";
        }
    }
}

// Whether `out` is the model's output for the text cut at a line start, just
// after a hit, or nowhere: what a scan may write where the file ends early.
bool is_output_of_a_cut(std::string_view out, scan_mode mode, const std::string& pattern, const std::string& text) {
    std::vector<std::size_t> cuts = {0, text.size()};
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n') cuts.push_back(at + 1);
    for (std::size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
        cuts.push_back(at + pattern.size());
    return std::any_of(cuts.begin(), cuts.end(), [&](std::size_t cut) {
        return out == test_support::scan_model(mode, pattern, text.substr(0, cut));
    });
}

// A matching long line is written from the file read again, a piece at a
// time. Where one of those reads finds the file ending after the first piece
// was written, what is written of the line cannot be taken back: the run
// fails as a failed read, on either path. Where it ends before that, the
// text ends before the line, and nothing of it is written.
TEST(differential_test, a_long_line_cut_while_it_is_written_again_is_a_failed_read) {
    const std::string text = "T\r\n" + std::string(200000, '\0') + "hit\r\n\r\nnext hit\r\n";
    const std::string before_the_line = test_support::scan_model(scan_mode::string, "hit", "T\r\n");
    const std::string whole = test_support::scan_model(scan_mode::string, "hit", text);
    for (const file_change::path& p : file_change::paths) {
        int failed = 0;
        for (std::uint64_t number = 1; number <= 80; ++number) {
            SCOPED_TRACE(std::string(p.name) + ", positioned read " + std::to_string(number) + " finds nothing");
            test_support::scan_setup setup{.reader = {.piece_size = 65536},
                                           .options = options_for(p, 64 * 1024, 70000),
                                           .faults = {.empty_read_number = number}};
            auto got = test_support::scan_bytes(scan_mode::string, "hit", text, setup);
            // A run that never made that read saw the file as it is, on any path.
            if (got.positioned_reads < number) {
                EXPECT_EQ(got.result, finder::scan_result::ok);
                EXPECT_EQ(got.out, whole);
                continue;
            }
            if (got.result == finder::scan_result::read_error) {
                ++failed;
                continue;
            }
            ASSERT_EQ(got.result, finder::scan_result::ok);
            EXPECT_TRUE(is_output_of_a_cut(got.out, scan_mode::string, "hit", text)) << got.out.size() << " bytes";
            // One thread reads by offset only to write the line again: the
            // first piece and its last byte, then the pieces after it.
            if (!p.parallel) {
                EXPECT_EQ(got.out, number <= 2 ? before_the_line : whole);
            }
        }
        // Which read has a given number is fixed on one thread; on three it
        // depends on how they are scheduled, and all 80 may miss the line.
        if (p.threads <= 1) {
            EXPECT_GT(failed, 0);
        }
    }
}

// A bad area of the file past the first Ctrl-Z is no part of the text: the
// stretches that read there are dropped, on every path, and the run gives
// the model's bytes. One inside the text fails the parallel run.
TEST(differential_test, read_errors_past_the_end_of_the_text_do_not_count) {
    std::mt19937 rng(24);
    std::string text;
    while (text.size() < 40000) text += random_memo(rng);
    const std::size_t ctrl_z = 9000;
    text[ctrl_z] = '\x1a';
    for (const file_change::path& p : file_change::paths) {
        for (std::uint64_t bad : {ctrl_z + 1, ctrl_z + 2500, std::uint64_t{20000}, ctrl_z - 3000}) {
            for (unsigned round = 0; round < 5; ++round) {
                SCOPED_TRACE(std::string(p.name) + ", reads fail from " + std::to_string(bad));
                test_support::scan_setup setup{.reader = {.piece_size = 1000 + round * 997},
                                               .options = options_for(p, 4096, 1000),
                                               .faults = {.read_error_from = bad}};
                auto got = test_support::scan_bytes(scan_mode::string, ":", text, setup);
                if (bad < ctrl_z && test_support::in_stretches(setup)) {
                    EXPECT_EQ(got.result, finder::scan_result::read_error);
                    continue;
                }
                EXPECT_EQ(got.result, finder::scan_result::ok);
                EXPECT_TRUE(got.out == test_support::scan_model(scan_mode::string, ":", text)) << got.out.size();
            }
        }
    }
}

// A Ctrl-Z ends the text in the first stretch: the stretches after it stop
// reading, though one of them is in a line that runs to the end of the file.
// The file past the first stretch is held until the scan has written the
// first stretch's line, which it does only after it has found the Ctrl-Z:
// the others read there only once the text has ended, however the threads
// are scheduled.
TEST(differential_test, stretches_after_the_end_of_the_text_stop_reading) {
    std::string text = "t\r\na\r\n\x1a" + std::string(1u << 20, 'a') + "\r\n\r\n" + std::string(8u << 20, 'a') + "\r\n";
    for (int round = 0; round < 5; ++round) {
        std::atomic<std::uint64_t> read{0};
        test_support::scan_setup setup = counted_stretches(1u << 20, 3, read);
        setup.faults.held_from = setup.options.stretch_size;
        expect_same(scan_mode::string, "a", text, setup);
        EXPECT_LT(read.load(), (setup.options.threads + 1) * setup.options.stretch_size)
            << "of " << text.size() << " bytes";
    }
}

// Lines that nearly all hold the pattern, so that the scan walks them rather
// than searching: the pattern at every offset in lines of every length
// around the walk's steps, false starts of it beside it, titles holding it
// inside and past their stamp and short titles, and now and then a line
// without it, a long line or a stray CR; near the end, sometimes a Ctrl-Z.
std::string dense_memo(std::mt19937& rng, const std::string& pattern, std::size_t size) {
    std::uniform_int_distribution<int> percent(0, 99);
    auto filler = [&](std::size_t n) {
        static const std::string bytes = "ab:xy \x82\x9f"s + pattern.substr(0, 1) + pattern.substr(0, 2);
        std::string f;
        while (f.size() < n) f += bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)];
        return f;
    };
    auto offset = [&](std::size_t most) { return std::uniform_int_distribution<std::size_t>(0, most)(rng); };
    std::string text;
    while (text.size() < size) {
        int kind = percent(rng);
        if (kind < 40)
            text += filler(offset(16)) + pattern + filler(offset(50));  // a title: the stamp is its first 13 bytes
        else if (kind < 50)
            text += filler(1 + offset(12));  // a short title, maybe holding the pattern
        else
            text += "# 1990/05/01 (Tue) -----";
        for (int lines = 1 + percent(rng) % 8; lines > 0; --lines) {
            int roll = percent(rng);
            text += "\r\n";
            if (roll < 2)
                text += filler(offset(6000)) + (roll == 0 ? pattern : "");  // longer than a walk may go
            else if (roll < 12)
                text += filler(offset(70));
            else
                text += filler(offset(70)) + pattern + filler(offset(70));
            if (percent(rng) < 1) text.insert(text.size() - offset(10), 1, '\r');
        }
        text += percent(rng) < 90 ? "\r\n\r\n" : "\n\n";
    }
    if (percent(rng) < 30) text.insert(text.size() - offset(text.size() / 10), 1, '\x1a');  // the text ends there
    return text;
}

// Records of lines of a few bytes that all hold the pattern, many lines to
// a window of the walk, so that the stamps make the output far longer than
// the text: the output buffer fills inside a window.
std::string short_lines_memo(std::mt19937& rng, const std::string& pattern, std::size_t size) {
    auto bytes = [&](char c) { return std::string(rng() % 3, c); };
    std::string text;
    while (text.size() < size) {
        text += "# 1990/05/01 (Tue) -----\r\n";
        for (int lines = 1 + static_cast<int>(rng() % 8); lines > 0; --lines)
            text += bytes('a') + pattern + bytes('b') + "\r\n";
        text += "\r\n";
    }
    return text;
}

// Patterns that hit most lines, of one, two and more bytes (up to the 16
// that the walk takes), and the empty one, which hits every line: on one
// thread with the usual blocks, where the output buffer fills up several
// times, and at random read and block sizes, one thread and in stretches.
// Each with every width of the walk's vectors.
const std::string dense_patterns[] = {":", "::", "ab", ":a:", "x\x82y:b", "\x82\x9f\x82", "ab:xy \x82\x9f:ab:xy a", ""};

// Puts the widest walk back when a test that narrowed it ends.
struct walk_width_reset {
    ~walk_width_reset() { finder::limit_walk_width(finder::walk_width::avx2); }
};

TEST(differential_test, lines_that_nearly_all_hit_match_the_model) {
    std::mt19937 rng(34);
    using finder::walk_width;
    walk_width_reset reset;
    for (auto [width, name] : {std::pair{walk_width::avx2, "AVX2"}, {walk_width::sse2, "SSE2"}}) {
        SCOPED_TRACE(std::string("walk at most ") + name);
        finder::limit_walk_width(width);
        for (const std::string& pattern : dense_patterns) {
            expect_same(scan_mode::string, pattern, dense_memo(rng, pattern, 3u << 20), {});
            expect_same(scan_mode::string, pattern, short_lines_memo(rng, pattern, 1u << 20), {});
        }
    }
}

// The same in stretches, some of them on threads that grow in number once
// the output shows itself dense.
TEST(differential_test, dense_lines_in_stretches_match_the_model) {
    std::mt19937 rng(35);
    walk_width_reset reset;
    for (std::size_t round = 0; round < 32; ++round) {
        finder::limit_walk_width(static_cast<finder::walk_width>(round / std::size(dense_patterns) % 2));
        const std::string& pattern = dense_patterns[round % std::size(dense_patterns)];
        std::string text = dense_memo(rng, pattern, 200000);
        test_support::scan_setup setup = random_setup(rng, 1 << 20);
        if (round % 3 == 2)
            setup.options = {.block_size = 16 + rng() % 5000,
                             .parallel_from = test_support::always_parallel,
                             .stretch_size = 30000 + rng() % 100000,
                             .threads = 1 + static_cast<unsigned>(rng() % 4)};
        setup.options.dense_threads = setup.options.threads + static_cast<unsigned>(round % 4);  // more once dense
        expect_same(scan_mode::string, pattern, text, setup);
    }
}

// A file past the size where the parallel scan takes over, read through the
// system's file input with the stretches and threads the program chooses.
TEST(differential_test, big_file_in_the_programs_own_stretches_matches_the_model) {
    std::mt19937 rng(18);
    std::string text;
    while (text.size() < (9u << 20)) text += random_memo(rng);
    test_support::scan_setup setup{.reader = {.through_file = true},
                                   .options = {.parallel_from = test_support::always_parallel}};
    expect_same(scan_mode::title, "(Sun)", text, setup);
    expect_same(scan_mode::string, "\x89\xef", text, setup);  // 会, of 会議 in the notes
    expect_same(scan_mode::string, "", text, setup);
}

}  // namespace
