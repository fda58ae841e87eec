// How memo text is read: every CR is dropped wherever it stands, so CR LF and
// a lone LF end a line alike, and the first Ctrl-Z ends the text.
#pragma once

#include <cstddef>

namespace memo_text {

inline constexpr char line_feed = '\n';
inline constexpr char dropped_byte = '\r';
inline constexpr char end_of_text = '\x1a';

// Removes every CR from bytes[0, size) in place; returns the new size.
std::size_t drop_carriage_returns(char* bytes, std::size_t size);

}  // namespace memo_text
