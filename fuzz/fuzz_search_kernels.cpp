// Every search variant the processor runs, on arbitrary bytes and patterns,
// against plain loops: the scan fuzzer reaches only the one in use.
//
// Input layout: byte 0 is the pattern length (mod 16), then the pattern,
// then the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "finder/search/search_kernels.h"
#include "memo_text/reading_rules.h"
#include "tests/support/search_references.h"

namespace {

const char* first_special(const char* from, const char* end) {
    for (const char* at = from; at < end; ++at)
        if (memo_text::rules_act_at(at, end)) return at;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view pattern = bytes.substr(0, std::min<std::size_t>(data[0] % 16, bytes.size()));
    std::string_view text = bytes.substr(pattern.size());
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto prepared = finder::prepare_pattern(pattern);
    std::size_t hit = text.find(pattern);
    const char* want_hit = hit == std::string_view::npos ? nullptr : begin + hit;
    std::size_t last_lf = text.rfind('\n');
    const char* want_last_lf = last_lf == std::string_view::npos ? nullptr : begin + last_lf;
    std::string_view lines = text.substr(0, last_lf + 1);
    finder::empty_line want_empty = test_support::reference_empty_line(lines.data(), lines.data() + lines.size());
    for (const auto& kernels : finder::available_search_kernels()) {
        if (kernels.find_pattern(prepared, begin, end) != want_hit) std::abort();
        if (kernels.find_special_byte(begin, end) != first_special(begin, end)) std::abort();
        if (kernels.find_last_line_feed(begin, end) != want_last_lf) std::abort();
        if (lines.empty()) continue;
        finder::empty_line got = kernels.find_empty_line(lines.data(), lines.data() + lines.size());
        if (got.start != want_empty.start || got.all_cr_lf != want_empty.all_cr_lf) std::abort();
    }
    return 0;
}
