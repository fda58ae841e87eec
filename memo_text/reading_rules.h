// How memo text is read, in one place: every CR is dropped wherever it
// stands, so CR LF and a lone LF end a line alike; a line of nothing but CRs
// is an empty line; and the first Ctrl-Z ends the text. Whoever reads memo
// text (the scan, its long lines, the record boundaries, the searches' last
// bytes) asks these functions; the vector searches name the one they mirror.
#pragma once

#include <cstddef>
#include <string_view>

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

// Drops every CR in [from, end), part of a line whose line feed is not among
// them: the CR before the line feed is no content either. Returns the new end.
char* drop_every_carriage_return(char* from, char* end);

// The content of the line [begin, end), where `end` is its line feed, in
// text where only the CR before a line feed is left: without that CR.
inline std::string_view line_content(const char* begin, const char* end) {
    if (end > begin && end[-1] == carriage_return) --end;
    return {begin, static_cast<std::size_t>(end - begin)};
}

// The first byte in [at, end) that is not a CR. From a line start in raw
// text, a line feed there makes the line empty, and any other byte does not.
inline const char* skip_carriage_returns(const char* at, const char* end) {
    while (at < end && *at == carriage_return) ++at;
    return at;
}

// Whether an empty line starts at `at` in [at, end), in text where only the
// CR before a line feed is left: a line feed alone, or CR LF.
inline bool empty_line_at(const char* at, const char* end) {
    return at < end && (*at == line_feed || (*at == carriage_return && at + 1 < end && at[1] == line_feed));
}

// Where the text in [from, end) ends: at its first Ctrl-Z, or at `end`.
const char* text_end(const char* from, const char* end);

}  // namespace memo_text
