// Micro-benchmarks of the finder's inner parts on an in-memory memo.
#include <benchmark/benchmark.h>
#include <cstring>
#include <memory>
#include <string>

#include "finder/search/line_contains.h"
#include "finder/search/pattern_search.h"
#include "finder/scan/record_scan.h"

namespace {

// A month-like text: headers, notes, empty lines, CR LF, repeated to ~8 MiB.
const std::string& memo_text() {
    static const std::string text = [] {
        std::string entry = "# 1990/05/03 (Thu) ---------------------------------------\r\n"
                            ":meeting with the budget review team 10:00\r\n:\r\n:lunch\r\nEND\r\n\r\n";
        std::string all;
        while (all.size() < (8u << 20)) all += entry;
        return all;
    }();
    return text;
}

struct memory_reader {
    std::string_view rest;
};

std::ptrdiff_t read_memory(void* context, char* into, std::size_t capacity) {
    auto* reader = static_cast<memory_reader*>(context);
    std::size_t n = std::min(capacity, reader->rest.size());
    std::memcpy(into, reader->rest.data(), n);
    reader->rest.remove_prefix(n);
    return static_cast<std::ptrdiff_t>(n);
}

void scan(benchmark::State& state, finder::scan_mode mode, const char* pattern) {
    auto out = std::make_unique<platform::text_output>();
    out->drain = [](void*, const char*, std::size_t) { return true; };
    for (auto _ : state) {
        memory_reader reader{memo_text()};
        finder::scan_records(mode, pattern, {read_memory, &reader}, *out);
        platform::flush(*out);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(memo_text().size()));
}

void find_pattern_rare(benchmark::State& state) {
    auto prepared = finder::prepare_pattern("zyzzyva");
    const std::string& text = memo_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(finder::find_pattern(prepared, text.data(), text.data() + text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void fused_search_rare(benchmark::State& state) {
    auto prepared = finder::prepare_pattern("zyzzyva");
    const std::string& text = memo_text();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            finder::find_pattern_or_special(prepared, text.data(), text.data() + text.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void line_contains_header(benchmark::State& state) {
    std::string_view line = "# 1990/05/03 (Thu) ---------------------------------------";
    for (auto _ : state) benchmark::DoNotOptimize(finder::line_contains("(Sun)", line));
}

}  // namespace

BENCHMARK_CAPTURE(scan, string_rare, finder::scan_mode::string, "zyzzyva");
BENCHMARK_CAPTURE(scan, string_frequent, finder::scan_mode::string, ":");
BENCHMARK_CAPTURE(scan, string_empty, finder::scan_mode::string, "");
BENCHMARK_CAPTURE(scan, title_thu, finder::scan_mode::title, "(Thu)");
BENCHMARK(find_pattern_rare);
BENCHMARK(fused_search_rare);
BENCHMARK(line_contains_header);
BENCHMARK_MAIN();
