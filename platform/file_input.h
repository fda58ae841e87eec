// A named file opened for reading, read as raw bytes in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A file's name as the system opens it: bytes on POSIX systems; on Windows
// the UTF-16 of the wide command line as it came, so that a name no other
// form holds (an unpaired surrogate) still opens.
#ifdef _WIN32
using file_name = std::wstring;
#else
using file_name = std::string;
#endif

struct input_file {
    std::intptr_t handle;  // the descriptor or handle; -1 when it could not be opened
    bool regular;          // a regular file: it can be read again from an offset
    std::uint64_t size;    // a regular file's size when it was opened
    // Where the next read in order starts, on systems that read a regular
    // file only by offset (Windows): no file pointer is shared between threads.
    std::uint64_t position = 0;
#ifndef _WIN32
    // What the open found (fstat), kept for where_output_is; a mode of 0:
    // the system could not say.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned mode = 0;
#endif
};

[[nodiscard]] input_file open_for_reading(const file_name& name);

// Closes a file that open_for_reading opened; its handle is -1 afterwards.
// The programs leave that to their exit; a test closes a file to remove it.
void close_file(input_file& file);

// Reads up to `capacity` bytes; returns how many, 0 at the end, -1 on error.
// `context` points at the input_file.
[[nodiscard]] std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity);

// The same from `offset`, without moving the file's position; several
// threads may do this at once.
[[nodiscard]] std::ptrdiff_t read_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity);

// Where standard output stands against the file being read. Output into
// the input would be read again and found again, without end: a file grows,
// a pipe waits for itself.
enum class output_place {
    elsewhere,
    same_file,    // the same regular file
    same_stream,  // the same pipe, FIFO, terminal or socket
    unknown,      // the system cannot say: taken as the same
};
output_place where_output_is(const input_file& file);

}  // namespace platform
