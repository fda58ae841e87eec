#include "memo_text/reading_rules.h"

#include <cstring>

namespace memo_text {

std::size_t drop_carriage_returns(char* bytes, std::size_t size) {
    char* kept = static_cast<char*>(std::memchr(bytes, dropped_byte, size));
    if (kept == nullptr) return size;
    const char* end = bytes + size;
    for (const char* from = kept + 1; from < end;) {
        const char* next = static_cast<const char*>(
            std::memchr(from, dropped_byte, static_cast<std::size_t>(end - from)));
        const char* stop = next ? next : end;
        std::memmove(kept, from, static_cast<std::size_t>(stop - from));
        kept += stop - from;
        if (next == nullptr) break;
        from = next + 1;
    }
    return static_cast<std::size_t>(kept - bytes);
}

}  // namespace memo_text
