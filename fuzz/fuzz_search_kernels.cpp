// Every search variant the processor runs, on arbitrary bytes and patterns,
// against plain loops: the scan fuzzer reaches only the one in use.
//
// Input layout: byte 0 is the pattern length (mod 16), then the pattern,
// then the text. With bit 4 of byte 0 set, the pattern is also searched in
// every form: then each byte from 0xe0 up, in pattern and text alike, stands
// for one of a few codes of characters with other forms, so that mixes of
// them are common. With bits 4 and 5 set, the pattern is its bytes 250
// times over (up to thousands of characters), and each 0x01 in the text
// stands for 249 of them, each byte from 0xe0 up flipped in every other one
// to a neighbouring code: long runs that a match may or may not end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "finder/search/pattern_forms.h"
#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernels.h"
#include "tests/support/search_references.h"

namespace {

// Codes of characters with two and three forms, and of one with a single form.
constexpr unsigned char forms_codes[][2] = {
    {0xee, 0xef}, {0xfa, 0x40}, {0xee, 0xf0}, {0xfa, 0x41}, {0x81, 0xe6}, {0x87, 0x9a}, {0xfa, 0x5b}, {0xfb, 0xfc},
    {0xee, 0xe0}, {0x81, 0xca}, {0xee, 0xf9}, {0xfa, 0x54}, {0x8b, 0xb4}, {0xed, 0x40}, {0xfa, 0x5c}, {0xfa, 0xfa}};

std::string with_forms(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0xe0) {
            out += c;
        } else {
            out += static_cast<char>(forms_codes[b % std::size(forms_codes)][0]);
            out += static_cast<char>(forms_codes[b % std::size(forms_codes)][1]);
        }
    }
    return out;
}

constexpr std::size_t long_repeats = 250;

std::string repeated(std::string_view bytes, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        for (char c : bytes) out += static_cast<unsigned char>(c) >= 0xe0 && i % 2 ? static_cast<char>(c ^ 1) : c;
    return out;
}

// The first few 0x01 only, so that the plain loop stays quick.
std::string with_runs(std::string_view raw_pattern, std::string_view raw_text) {
    std::string out;
    std::size_t runs = 0;
    for (char c : raw_text) {
        if (c == '\x01' && runs++ < 4)
            out += repeated(raw_pattern, long_repeats - 1);
        else
            out += c;
    }
    return out;
}

// Every variant, its one-pass search too, and the linear fallback alone, against the plain loop.
void check_every_form(std::string_view raw_pattern, std::string_view raw_text, bool long_one) {
    std::string pattern = with_forms(long_one ? repeated(raw_pattern, long_repeats) : std::string(raw_pattern));
    std::string text = with_forms(long_one ? with_runs(raw_pattern, raw_text) : std::string(raw_text));
    finder::pattern_forms forms = finder::forms_of_pattern(pattern);
    auto prepared = finder::prepare_pattern(pattern, forms);
    if (forms.units.empty()) {
        if (prepared.forms != nullptr) std::abort();
        return;
    }
    std::size_t hit = test_support::find_any_form(pattern, text);
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* want = hit == std::string_view::npos ? nullptr : begin + hit;
    bool one_pass_fits = pattern.find_first_of("\r\n") == std::string::npos;
    for (const auto& kernels : finder::available_search_kernels()) {
        if (kernels.find_any_form(prepared, begin, end) != want) std::abort();
        if (one_pass_fits && !test_support::one_pass_answer_holds(
                                 kernels.find_any_form_or_special(prepared, begin, end), want, begin, end))
            std::abort();
    }
    if (finder::kernel_parts::find_any_form_linear(prepared, begin, end) != want) std::abort();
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
    if ((data[0] & 0x10) != 0) check_every_form(pattern, text, (data[0] & 0x20) != 0);
    bool one_pass_fits = !pattern.empty() && pattern.find_first_of("\r\n") == std::string_view::npos;
    for (const auto& kernels : finder::available_search_kernels()) {
        if (kernels.find_pattern(prepared, begin, end) != want_hit) std::abort();
        if (kernels.find_special_byte(begin, end) != test_support::first_special_byte(begin, end)) std::abort();
        if (one_pass_fits && !test_support::one_pass_answer_holds(kernels.find_pattern_or_special(prepared, begin, end),
                                                                  want_hit, begin, end))
            std::abort();
        if (kernels.find_last_line_feed(begin, end) != want_last_lf) std::abort();
        if (lines.empty()) continue;
        finder::empty_line got = kernels.find_empty_line(lines.data(), lines.data() + lines.size());
        if (got.start != want_empty.start || got.all_cr_lf != want_empty.all_cr_lf) std::abort();
    }
    return 0;
}
