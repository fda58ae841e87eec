// A file of our own for bytes that do not fit in memory, made in the
// temporary folder with no name anyone else can open: it goes when it is
// closed, or when the process ends however it ends. POSIX takes the folder
// from TMPDIR (else /tmp), Windows from GetTempPathW (TMP, TEMP).
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class temp_file {
public:
    temp_file() = default;
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    ~temp_file();

    // Makes the file, once; false where the folder is missing, read-only,
    // or refuses it otherwise.
    [[nodiscard]] bool open();
    bool is_open() const { return handle_ != -1; }

    // Writes all of `bytes` at `offset`; false when they could not all be
    // written (a full disk among the reasons).
    [[nodiscard]] bool write_at(std::uint64_t offset, const char* bytes, std::size_t size);

    // Reads up to `capacity` bytes from `offset`: how many, 0 at the end, -1 on error.
    [[nodiscard]] std::ptrdiff_t read_at(std::uint64_t offset, char* into, std::size_t capacity) const;

private:
    std::intptr_t handle_ = -1;
};

// read_at as the scan's sources read: `context` points at the temp_file.
[[nodiscard]] std::ptrdiff_t read_temp_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity);

}  // namespace platform
