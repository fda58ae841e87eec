// The SSE2 search, 16 bytes a vector: every x86-64 processor has it, so this
// file needs no target of its own.
#include "finder/search/search_isa.h"

#if defined(MEMO_SEARCH_X86_64)

#include <emmintrin.h>

#include "finder/search/search_generic.h"

namespace finder::sse2_search {

struct vector {
    using bytes = signed char __attribute__((vector_size(16)));
    static std::uint64_t marks(bytes v) {
        return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
    }
};

}  // namespace finder::sse2_search

const finder::search_kernels finder::sse2_kernels = generic::kernels_for<sse2_search::vector>("sse2");

#endif
