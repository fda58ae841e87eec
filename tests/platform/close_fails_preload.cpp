// Preloaded into a program (LD_PRELOAD): closing standard output fails with
// EIO, as on a file system that reports a lost write only at the close.
// Every other descriptor closes as usual.
#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int close(int fd) {
    if (fd == STDOUT_FILENO) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_close, fd));
}
