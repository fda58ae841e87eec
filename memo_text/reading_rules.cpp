/*
 * Applies the CR and Ctrl-Z rules to a stretch of bytes, either squeezing it in place and
 * returning the new end or finding where its text stops.
 */
#include "memo_text/reading_rules.h"

#include <algorithm>
#include <cstring>

namespace memo_text {

char* drop_lone_carriage_returns(char* from, char* end) {
    // Most stretches hold no CR at all: find the first before moving anything.
    auto* kept = static_cast<char*>(std::memchr(from, carriage_return, static_cast<std::size_t>(end - from)));
    if (kept == nullptr) return end;
    // Starts at the first CR itself, which stays if a line feed follows: a CR b CR LF becomes a b
    // CR LF.
    for (const char* at = kept; at < end; ++at)
        if (*at != carriage_return || !rules_act_at(at, end)) *kept++ = *at;
    return kept;
}

char* drop_every_carriage_return(char* from, char* end) { return std::remove(from, end, carriage_return); }

const char* text_end(const char* from, const char* end) {
    const void* stop = std::memchr(from, ctrl_z, static_cast<std::size_t>(end - from));
    return stop != nullptr ? static_cast<const char*>(stop) : end;
}

}  // namespace memo_text
