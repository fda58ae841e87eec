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

// The file has taken a standard descriptor's number, so that one was
// closed: a standard output's number is given back (the file moves above
// the three), and every closed output is held as before.
int with_outputs_held(int fd) {
    if (fd == STDOUT_FILENO || fd == STDERR_FILENO) {
        int raised = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        ::close(fd);
        fd = raised;
    }
    if (fd >= 0 && !hold_closed_outputs()) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

}  // namespace

input_file open_for_reading(const file_name& name) {
    // The name is used exactly as given: opening it is the job. A file that
    // lands above the standard descriptors shows that all three are open.
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) fd = with_outputs_held(fd);
    if (fd < 0) (void)hold_closed_outputs();  // the usage text must not land in what took an output's number
    struct stat info {};
    bool known = fd >= 0 && ::fstat(fd, &info) == 0;
    bool regular = known && S_ISREG(info.st_mode);
    input_file file{fd, regular, regular ? static_cast<std::uint64_t>(info.st_size) : 0};
    if (known) {
        file.device = static_cast<std::uint64_t>(info.st_dev);
        file.inode = static_cast<std::uint64_t>(info.st_ino);
        file.mode = static_cast<unsigned>(info.st_mode);
    }
    return file;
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
    struct stat out = {};
    if (file.mode == 0 || ::fstat(STDOUT_FILENO, &out) != 0) return output_place::unknown;
    // Only a character device can be a terminal: a file asks nothing more.
    bool terminal_in = S_ISCHR(file.mode) && ::isatty(static_cast<int>(file.handle)) == 1;
    if (terminal_in && ::isatty(STDOUT_FILENO) == 1) return output_place::same_stream;
    if (file.device != static_cast<std::uint64_t>(out.st_dev) || file.inode != static_cast<std::uint64_t>(out.st_ino))
        return output_place::elsewhere;
    if (S_ISREG(file.mode)) return output_place::same_file;
    return S_ISCHR(file.mode) ? output_place::elsewhere : output_place::same_stream;
}

}  // namespace platform
