// The block searches one variant at a time: plain C++ with memchr, and a
// vector one per instruction set (SSE2, AVX2 and AVX-512, ASIMD). The finder uses the
// fastest the processor runs; the tests hold every variant it runs to the
// same references, so the fallbacks are tested on this machine too.
#pragma once

#include <span>

#include "finder/search/pattern_search.h"

namespace finder {

struct search_kernels {
    const char* name;
    const char* (*find_pattern)(const prepared_pattern&, const char* from, const char* end);
    const char* (*find_special_byte)(const char* from, const char* end);
    empty_line (*find_empty_line)(const char* from, const char* end);
    // find_pattern for a pattern with forms (pattern_forms.h).
    const char* (*find_any_form)(const prepared_pattern&, const char* from, const char* end);
    const char* (*find_last_line_feed)(const char* from, const char* end);
    // find_pattern and find_special_byte in one pass, for a pattern without forms.
    hit_or_special (*find_pattern_or_special)(const prepared_pattern&, const char* from, const char* end);
    // find_any_form and find_special_byte in one pass.
    hit_or_special (*find_any_form_or_special)(const prepared_pattern&, const char* from, const char* end);
};

// The variants this processor can run, slowest first; the last is in use.
std::span<const search_kernels> available_search_kernels();

// The variant in use, chosen on the first call.
const search_kernels& active_search_kernels();

// Each variant, defined in its own file; the vector ones only where their
// instruction set is built for (finder/search/search_isa.h).
extern const search_kernels portable_kernels;
extern const search_kernels sse2_kernels;
extern const search_kernels avx2_kernels;
extern const search_kernels avx512_kernels;  // AVX2 with the one-pass rounds in AVX-512; not on Windows
extern const search_kernels neon_kernels;

}  // namespace finder
