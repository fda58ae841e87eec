#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_input.h"

namespace platform {

namespace {

int descriptor(void* context) { return static_cast<int>(static_cast<input_file*>(context)->handle); }

// A standard output or error closed by whoever started us leaves its number
// free, and the file (or anything opened later) would take it: the file
// would pass for the output, and the output's writes would land in what took
// its place. /dev/null, opened for reading only, holds each such number, so
// a write to a closed output still fails. A closed standard input stays
// closed: the file may take its number, and /dev/stdin then names nothing.
bool hold_closed_outputs() {
    for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int held = ::open("/dev/null", O_RDONLY);
        if (held < 0) return false;
        if (held == fd) continue;
        bool moved = ::dup2(held, fd) == fd;
        ::close(held);
        if (!moved) return false;
    }
    return true;
}

}  // namespace

input_file open_for_reading(const file_name& name) {
    // The name is used exactly as given: opening it is the job.
    int fd = hold_closed_outputs() ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC) : -1;
    struct stat info {};
    bool regular = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    return {fd, regular, regular ? static_cast<std::uint64_t>(info.st_size) : 0};
}

void close_file(input_file& file) {
    if (file.handle >= 0) ::close(static_cast<int>(file.handle));
    file.handle = -1;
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

// Any kind of file: a device and inode name one object, whatever it is. A
// device other than a terminal (/dev/null) does not give back what is
// written to it, so it may stand on both sides. A terminal read while a
// terminal is the output is the same stream whatever its numbers say:
// /dev/tty is one device and /dev/pts/N another for the same terminal, and
// either way a person would be asked to type the memo while its hits show.
output_place where_output_is(const input_file& file) {
    struct stat in = {};
    struct stat out = {};
    int fd = static_cast<int>(file.handle);
    if (::fstat(fd, &in) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return output_place::unknown;
    if (::isatty(fd) == 1 && ::isatty(STDOUT_FILENO) == 1) return output_place::same_stream;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino) return output_place::elsewhere;
    if (S_ISREG(in.st_mode)) return output_place::same_file;
    return S_ISCHR(in.st_mode) ? output_place::elsewhere : output_place::same_stream;
}

}  // namespace platform
