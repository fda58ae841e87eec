// A temporary file is read back as the file input reads by offset: one
// read loop for both, on each system.
#include "platform/temp_file.h"

#include "platform/file_input.h"

namespace platform {

std::ptrdiff_t temp_file::read_at(std::uint64_t offset, char* into, std::size_t capacity) const {
    input_file file{handle_, true, 0};
    return read_file_at(&file, offset, into, capacity);
}

std::ptrdiff_t read_temp_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    return static_cast<const temp_file*>(context)->read_at(offset, into, capacity);
}

}  // namespace platform
