// The AVX2 vector the generic search is built on, for the files that build
// it with AVX2 as the target; include it after that target is set. Each file
// passes a tag of its own: no search instantiated for one file's vector is
// then shared, through the linker, with another file's.
#pragma once

#include <cstdint>
#include <immintrin.h>

namespace finder::kernel_parts {

template <int file_tag>
struct avx2_vector {
    using bytes = signed char __attribute__((vector_size(32)));
    static std::uint64_t marks(bytes v) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(v)));
    }
};

}  // namespace finder::kernel_parts
