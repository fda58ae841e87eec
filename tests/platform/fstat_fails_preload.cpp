// Preloaded into a program (LD_PRELOAD): fstat fails with EIO on standard
// output (FSTAT_FAILS=output) or on every other descriptor (=input), as
// where the system cannot say what a descriptor is.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool fails(int fd) {
    const char* side = std::getenv("FSTAT_FAILS");
    if (side == nullptr) return false;
    return std::strcmp(side, "output") == 0 ? fd == STDOUT_FILENO : fd != STDOUT_FILENO;
}

}  // namespace

extern "C" int fstat(int fd, struct stat* info) {
    if (fails(fd)) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_fstat, fd, info));
}

extern "C" int fstat64(int fd, struct stat64* info) { return fstat(fd, reinterpret_cast<struct stat*>(info)); }
