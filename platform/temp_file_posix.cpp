// The file has no name from the start where the system can (O_TMPFILE on
// Linux); elsewhere it is made with a unique name and unlinked at once.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/temp_file.h"

namespace platform {

namespace {

std::string temp_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A closed standard descriptor is never taken: what is written to the
// output would land in the file.
int above_standard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

int open_unnamed(const std::string& folder) {
#ifdef O_TMPFILE
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A file system without unnamed files says so; any other refusal stands.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
    std::string name = folder + "/lumsift-XXXXXX";
    int fd_named = ::mkstemp(name.data());
    if (fd_named < 0) return -1;
    ::unlink(name.c_str());
    ::fcntl(fd_named, F_SETFD, FD_CLOEXEC);
    return fd_named;
}

}  // namespace

temp_file::~temp_file() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
}

bool temp_file::open() {
    if (handle_ == -1) handle_ = above_standard(open_unnamed(temp_folder()));
    return handle_ != -1;
}

bool temp_file::write_at(std::uint64_t offset, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::pwrite(static_cast<int>(handle_), bytes, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        size -= static_cast<std::size_t>(put);
        offset += static_cast<std::uint64_t>(put);
    }
    return true;
}

}  // namespace platform
