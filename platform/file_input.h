// A named file opened for reading, read as raw bytes in large pieces.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// The open file's descriptor, or -1 when it cannot be opened.
int open_for_reading(std::string_view name);

// Reads up to `capacity` bytes; returns how many, 0 at the end, -1 on error.
// `context` points at the descriptor.
std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity);

}  // namespace platform
