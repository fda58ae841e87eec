// How memo text is read: every CR is dropped wherever it stands, so CR LF and
// a lone LF end a line alike, and the first Ctrl-Z ends the text.
#pragma once

#include <cstddef>

namespace memo_text {

inline constexpr char line_feed = '\n';
inline constexpr char carriage_return = '\r';
inline constexpr char ctrl_z = '\x1a';

// Whether the rules act on the byte at `at` in [at, end): a Ctrl-Z, or a CR
// that no line feed follows (a CR in the last byte counts). A CR just before
// a line feed is left to whoever takes the line's content.
inline bool rules_act_at(const char* at, const char* end) {
    return *at == ctrl_z || (*at == carriage_return && (at + 1 == end || at[1] != line_feed));
}

// Drops every CR in [from, end) that no line feed follows; returns the new
// end. Bytes that hold no line feed lose every CR.
char* drop_lone_carriage_returns(char* from, char* end);

}  // namespace memo_text
