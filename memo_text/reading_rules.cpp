#include "memo_text/reading_rules.h"

#include <cstring>

namespace memo_text {

char* drop_lone_carriage_returns(char* from, char* end) {
    // Most stretches hold no CR at all: find the first before moving anything.
    auto* kept = static_cast<char*>(std::memchr(from, carriage_return, static_cast<std::size_t>(end - from)));
    if (kept == nullptr) return end;
    for (const char* at = kept; at < end; ++at)
        if (*at != carriage_return || !rules_act_at(at, end)) *kept++ = *at;
    return kept;
}

}  // namespace memo_text
