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

#include "finder/search/search_avx2_vector.h"
#include "finder/search/search_generic.h"

const finder::search_kernels finder::avx2_kernels = generic::kernels_for<kernel_parts::avx2_vector<0>>("avx2");

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
