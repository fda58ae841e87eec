// The vector instruction set the searches are built for, tested here once:
// MEMO_SEARCH_X86_64 (SSE2, and AVX2 where the processor has it),
// MEMO_SEARCH_AARCH64 (ASIMD), or neither. A build with MEMO_PORTABLE_SEARCH
// has only the plain C++ ones.
#pragma once

#if defined(MEMO_PORTABLE_SEARCH)
#elif defined(__x86_64__) || defined(_M_X64)
#define MEMO_SEARCH_X86_64 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#define MEMO_SEARCH_AARCH64 1
#endif
