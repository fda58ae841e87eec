// Micro-benchmarks of the finder's inner parts on an in-memory memo.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "finder/scan/record_scan.h"
#include "finder/search/pattern_forms.h"
#include "finder/search/pattern_search.h"
#include "finder/search/search_kernels.h"
#include "tests/support/line_contains.h"

namespace {

// A month-like text: headers, notes, empty lines, CR LF, repeated to ~8 MiB;
// with `lone_cr`, a lone CR in every entry's lunch line, where the scan stops.
std::string make_memo_text(bool lone_cr) {
    const char* days[] = {"(Thu)", "(Fri)", "(Sat)", "(Sun)", "(Mon)", "(Tue)", "(Wed)"};
    std::string all;
    // Only whole entries are added, so the text ends just past an entry's empty line, at or a
    // little over 8,388,608 bytes.
    for (int i = 0; all.size() < (8u << 20); ++i)
        all += std::string("# 1990/05/03 ") + days[i % 7] +
               " ---------------------------------------\r\n"
               ":meeting with the budget review team 10:00\r\n:\r\n:lunch" +
               (lone_cr ? "\r" : "") + "\r\nEND\r\n\r\n";
    return all;
}

const std::string& memo_text() {
    // Built on the first call and kept for the whole run, so pointers into it stay valid across
    // benchmarks.
    static const std::string text = make_memo_text(false);
    return text;
}

const std::string& lone_cr_text() {
    static const std::string text = make_memo_text(true);
    return text;
}

// The unread part of a text, which must outlive the reader because only a view is held.
struct memory_reader {
    std::string_view rest;
};

// Hands out the text piece by piece and returns 0 once nothing is left. With 10 bytes left and a
// capacity of 4, the calls return 4, 4, 2 and then 0.
std::ptrdiff_t read_memory(void* context, char* into, std::size_t capacity) {
    auto* reader = static_cast<memory_reader*>(context);
    std::size_t n = std::min(capacity, reader->rest.size());
    std::memcpy(into, reader->rest.data(), n);
    reader->rest.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

// Times a whole record scan, from reading to output. The drain drops the bytes and reports
// success, so no system write is in the figure.
void scan(benchmark::State& state, finder::scan_mode mode, const char* pattern) {
    auto out = std::make_unique<platform::text_output>();
    out->drain = [](void*, const char*, std::size_t) { return true; };
    const finder::search_pattern searched = finder::bytes_pattern(pattern);
    for (auto _ : state) {
        // Each iteration needs a new reader, since the scan before it has used up the view.
        memory_reader reader{memo_text()};
        // The flush pushes out what is still buffered, so every iteration pays for all its output
        // and the next starts with an empty buffer.
        if (finder::scan_records(mode, searched, {read_memory, &reader}, *out) != finder::scan_result::ok ||
            !platform::flush(*out))
            state.SkipWithError("the scan failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(memo_text().size()));
}

constexpr std::size_t block = finder::scan_options{}.block_size;

// Every stop in the text, block by block as the programs read, as the line scan takes them:
// the hits before the block's first special byte, then on past it.
template <typename Stops>
void walk_stops(benchmark::State& state, const std::string& text, Stops stops) {
    for (auto _ : state) {
        // Blocks are cut at fixed offsets, not at line starts, and the last may be shorter. A
        // match that crosses a cut is not seen.
        for (const char* b = text.data(); b < text.data() + text.size(); b += block)
            stops(b, std::min(b + block, text.data() + text.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void block_stops(benchmark::State& state, const char* pattern, bool lone_cr) {
    auto prepared = finder::prepare_pattern(pattern);
    walk_stops(state, lone_cr ? lone_cr_text() : memo_text(), [&](const char* from, const char* end) {
        while (from < end) {
            // The pattern is searched only up to the special byte, so a match running across it
            // does not count as a hit.
            const char* special = finder::find_special_byte(from, end);
            const char* stop = special != nullptr ? special : end;
            for (const char* hit; (hit = finder::find_pattern(prepared, from, stop)) != nullptr; from = hit + 1)
                benchmark::DoNotOptimize(hit);
            // With no special byte, stop is end, and this step past it ends the loop.
            from = stop + 1;
        }
    });
}

// Each variant the processor runs on its own, over the whole text at once.
void kernel_find_pattern(benchmark::State& state, const finder::search_kernels* kernels, const char* pattern) {
    auto prepared = finder::prepare_pattern(pattern);
    const std::string& text = memo_text();
    for (auto _ : state) {
        const char* end = text.data() + text.size();
        // The search resumes one byte after a hit's start, not after its end, so overlapping
        // matches would count too.
        for (const char* from = text.data(); (from = kernels->find_pattern(prepared, from, end)) != nullptr; ++from)
            benchmark::DoNotOptimize(from);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void kernel_find_special(benchmark::State& state, const finder::search_kernels* kernels) {
    const std::string& text = memo_text();
    // This text has no Ctrl-Z and no lone CR, so a single call runs through all of it.
    for (auto _ : state) benchmark::DoNotOptimize(kernels->find_special_byte(text.data(), text.data() + text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Both at once, hit after hit, as the line scan takes raw bytes.
void kernel_find_pattern_or_special(benchmark::State& state, const finder::search_kernels* kernels,
                                    const char* pattern) {
    auto prepared = finder::prepare_pattern(pattern);
    const std::string& text = memo_text();
    for (auto _ : state) {
        const char* end = text.data() + text.size();
        for (const char* from = text.data(); from < end;) {
            finder::hit_or_special found = kernels->find_pattern_or_special(prepared, from, end);
            benchmark::DoNotOptimize(found);
            // Without a hit the walk resumes one byte past clean_end; when that is the end of the
            // text, from passes end and the loop is over.
            from = found.hit != nullptr ? found.hit + 1 : found.clean_end + 1;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Typed 髙 (EE E0 and FB FC) hit after hit in notes that hold only its FB FC
// form: the search must not pay for the form it never finds at every hit.
void kernel_find_one_form_of_two(benchmark::State& state, const finder::search_kernels* kernels) {
    // Each note added is ten bytes long, so a hit comes every ten bytes and the cost per hit
    // weighs heavily.
    std::string text;
    while (text.size() < block) text += "#\r\n:\xfb\xfc x\r\n";
    const std::string typed = "\xfb\xfc";
    finder::pattern_forms forms = finder::forms_of_pattern(typed);
    finder::prepared_pattern prepared = finder::prepare_pattern(typed, forms);
    for (auto _ : state) {
        const char* end = text.data() + text.size();
        for (const char* from = text.data(); (from = kernels->find_any_form(prepared, from, end)) != nullptr; ++from)
            benchmark::DoNotOptimize(from);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Registers at run time, because the set of kernels depends on the processor. Names come out like
// "find_pattern/sse2/meeting".
void register_kernel_benchmarks() {
    // This must stay a reference: the address of kernels is kept until the benchmarks run, after
    // this function has returned, and a copy made in the loop would be gone by then.
    for (const auto& kernels : finder::available_search_kernels()) {
        std::string name = kernels.name;
        // The first is absent from the memo text, the second is in every entry, and the third is
        // in one header of seven.
        for (const char* pattern : {"zyzzyva", "meeting", "(Sun)"}) {
            benchmark::RegisterBenchmark(("find_pattern/" + name + "/" + pattern).c_str(), kernel_find_pattern,
                                         &kernels, pattern);
            benchmark::RegisterBenchmark(("find_pattern_or_special/" + name + "/" + pattern).c_str(),
                                         kernel_find_pattern_or_special, &kernels, pattern);
        }
        benchmark::RegisterBenchmark(("find_special_byte/" + name).c_str(), kernel_find_special, &kernels);
        benchmark::RegisterBenchmark(("find_any_form/" + name + "/one form of two").c_str(),
                                     kernel_find_one_form_of_two, &kernels);
    }
}

void line_contains_header(benchmark::State& state) {
    std::string_view line = "# 1990/05/03 (Thu) ---------------------------------------";
    // The line holds "(Thu)", so the search fails only after trying every start.
    for (auto _ : state) benchmark::DoNotOptimize(test_support::line_contains("(Sun)", line));
}

}  // namespace

BENCHMARK_CAPTURE(scan, string_rare, finder::scan_mode::string, "zyzzyva");
// Three lines of each entry hold a colon, so this run produces far more output than the rare one.
BENCHMARK_CAPTURE(scan, string_frequent, finder::scan_mode::string, ":");
BENCHMARK_CAPTURE(scan, string_empty, finder::scan_mode::string, "");
BENCHMARK_CAPTURE(scan, title_thu, finder::scan_mode::title, "(Thu)");
BENCHMARK_CAPTURE(block_stops, rare, "zyzzyva", false);
BENCHMARK_CAPTURE(block_stops, meeting, "meeting", false);
BENCHMARK_CAPTURE(block_stops, ten, "10:00", false);
BENCHMARK_CAPTURE(block_stops, sun, "(Sun)", false);
// These two repeat the rare and meeting runs on the text with lone CRs; the difference shows what
// stopping once in every entry costs.
BENCHMARK_CAPTURE(block_stops, rare_lone_cr, "zyzzyva", true);
BENCHMARK_CAPTURE(block_stops, meeting_lone_cr, "meeting", true);
BENCHMARK(line_contains_header);

int main(int argc, char** argv) {
    // Has to come before the run below, which covers only what is registered by then.
    register_kernel_benchmarks();
    benchmark::Initialize(&argc, argv);
    // Initialize has taken its own flags out of argv, so whatever is left besides the program name
    // is an error.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
