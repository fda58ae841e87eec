// The ASIMD (NEON) search, 16 bytes a vector: every aarch64 processor has it.
// There is no byte mask instruction: narrowing each 16-bit pair of compare
// results by four bits leaves one nibble a byte.
#include "finder/search/search_isa.h"

#if defined(MEMO_SEARCH_AARCH64)

#include <arm_neon.h>

#include "finder/search/search_generic.h"

namespace finder::neon_search {

struct vector {
    using bytes = signed char __attribute__((vector_size(16)));
    static constexpr int lane_bits = 4;
    static std::uint64_t marks(bytes v) {
        uint8x8_t nibbles = vshrn_n_u16(reinterpret_cast<uint16x8_t>(v), 4);
        return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0) & 0x8888888888888888u;
    }
};

}  // namespace finder::neon_search

const finder::search_kernels finder::neon_kernels = generic::kernels_for<neon_search::vector>("neon");

#endif
