// The AVX2 search, 32 bytes a vector. Only this file's own functions are built
// for AVX2: the target is set after every other include, so no inline library
// code compiled here can stand in for the portable one.
#include "finder/search/search_isa.h"

#if defined(MEMO_SEARCH_X86_64)

#include <bit>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "finder/search/search_forms_parts.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "finder/search/search_generic.h"

namespace finder::avx2_search {

struct vector {
    using bytes = signed char __attribute__((vector_size(32)));
    static std::uint64_t marks(bytes v) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(v)));
    }
};

}  // namespace finder::avx2_search

const finder::search_kernels finder::avx2_kernels = generic::kernels_for<avx2_search::vector>("avx2");

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
