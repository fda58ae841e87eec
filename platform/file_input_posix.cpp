#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_input.h"

namespace platform {

namespace {

int descriptor(void* context) { return static_cast<int>(static_cast<input_file*>(context)->handle); }

}  // namespace

input_file open_for_reading(std::string_view name) {
    // The name is used exactly as given: opening it is the job.
    std::string path(name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    bool regular = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return {fd, regular, regular ? static_cast<std::uint64_t>(info.st_size) : 0};
}

std::ptrdiff_t read_file(void* context, char* into, std::size_t capacity) {
    for (;;) {
        ssize_t got = ::read(descriptor(context), into, capacity);
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

std::ptrdiff_t read_file_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
    for (;;) {
        ssize_t got = ::pread(descriptor(context), into, capacity, static_cast<off_t>(offset));
        if (got >= 0) return got;
        if (errno != EINTR) return -1;
    }
}

bool is_standard_output(const input_file& file) {
    struct stat in = {};
    struct stat out = {};
    if (!file.regular || ::fstat(static_cast<int>(file.handle), &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0)
        return false;
    return S_ISREG(out.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

}  // namespace platform
