// Where the dense walk is also built for AVX2: on x86-64 where the search
// has it too and the system keeps 32-byte vectors aligned on the stack
// (MinGW-w64's GCC does not).
#pragma once

#if defined(__x86_64__) && !defined(_WIN32) && !defined(MEMO_PORTABLE_SEARCH)
#define MEMO_WIDE_WALK 1
#endif
