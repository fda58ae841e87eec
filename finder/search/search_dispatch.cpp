// Which search variant runs: asked of the processor once, on the first search.
#include "finder/search/search_isa.h"
#include "finder/search/search_kernel_parts.h"
#include "finder/search/search_kernels.h"

// glibc 2.33 and later hand out the features its loader has already read: no
// CPUID, and no constructor of libgcc's that asks the processor before main.
#if defined(MEMO_SEARCH_X86_64) && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is C: its inline functions return _Bool, which clang's C++ lacks.
#define _Bool bool  // NOLINT(bugprone-reserved-identifier): the C header's own word
#include <sys/platform/x86.h>
#undef _Bool
#define MEMO_FEATURES_FROM_LIBC 1
#endif
#endif

namespace finder {

namespace {

#if defined(MEMO_SEARCH_X86_64)
// Whether AVX2 may run: the processor has it and the system saves its registers.
bool avx2_runs() {
#if defined(MEMO_FEATURES_FROM_LIBC)
    return CPU_FEATURE_ACTIVE(AVX2);
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#endif
}
#endif

#if defined(MEMO_SEARCH_X86_64) && !defined(_WIN32)
// Whether the AVX-512 byte compares may run, as avx2_runs asks.
bool avx512_runs() {
#if defined(MEMO_FEATURES_FROM_LIBC)
    return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW);
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
}
#endif

// The tables are built on the first call, after every variant is defined.
std::span<const search_kernels> runnable_kernels() {
#if defined(MEMO_SEARCH_X86_64)
    static const search_kernels with_avx2[] = {portable_kernels, sse2_kernels, avx2_kernels};
    static const search_kernels without_avx2[] = {portable_kernels, sse2_kernels};
#if !defined(_WIN32)
    static const search_kernels with_avx512[] = {portable_kernels, sse2_kernels, avx2_kernels, avx512_kernels};
    if (avx2_runs() && avx512_runs()) return with_avx512;
#endif
    if (avx2_runs()) return with_avx2;
    return without_avx2;
#elif defined(MEMO_SEARCH_AARCH64)
    static const search_kernels with_neon[] = {portable_kernels, neon_kernels};
    return with_neon;
#else
    static const search_kernels only_portable[] = {portable_kernels};
    return only_portable;
#endif
}

}  // namespace

std::span<const search_kernels> available_search_kernels() {
    static const std::span<const search_kernels> runnable = runnable_kernels();
    return runnable;
}

const search_kernels& active_search_kernels() {
    static const search_kernels& fastest = available_search_kernels().back();
    return fastest;
}

const char* find_pattern(const prepared_pattern& p, const char* from, const char* end) {
    if (p.finds_nothing) return nullptr;
    if (p.forms != nullptr) return active_search_kernels().find_any_form(p, from, end);
    return active_search_kernels().find_pattern(p, from, end);
}

const char* find_special_byte(const char* from, const char* end) {
    return active_search_kernels().find_special_byte(from, end);
}

// A pattern that finds nothing leaves the special bytes to be searched all through.
hit_or_special find_pattern_or_special(const prepared_pattern& p, const char* from, const char* end) {
    if (p.finds_nothing) return kernel_parts::hit_or_special_in_two<find_pattern, find_special_byte>(p, from, end);
    if (p.forms != nullptr) return active_search_kernels().find_any_form_or_special(p, from, end);
    return active_search_kernels().find_pattern_or_special(p, from, end);
}

empty_line find_empty_line(const char* from, const char* end) {
    return active_search_kernels().find_empty_line(from, end);
}

const char* find_last_line_feed(const char* from, const char* end) {
    return active_search_kernels().find_last_line_feed(from, end);
}

}  // namespace finder
