// Standard output on POSIX systems: the descriptor written in full, through
// signals and a non-blocking descriptor.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/text_output.h"

namespace platform {

namespace {

// Waits until a descriptor that said "try again" can take more; false when
// the wait itself fails.
bool wait_until_writable(int fd) {
    for (;;) {
        pollfd ready{fd, POLLOUT, 0};
        int n = ::poll(&ready, 1, -1);
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

// A standard output left non-blocking (by an event loop that started us)
// says "try again" when full: that is a wait, not a failed write.
bool write_all(void*, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait_until_writable(STDOUT_FILENO)) return false;
            continue;
        }
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A pipe whose reader has left reports an error condition to poll.
bool reader_gone(void*) {
    pollfd probe{STDOUT_FILENO, 0, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

// Where the system lets a pipe grow (Linux), a bigger one takes a whole
// stretch of output at once, so the writer waits on its reader less often.
// Failure changes nothing: the pipe keeps its size.
void widen_pipe() {
#if defined(F_SETPIPE_SZ)
    (void)::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
}

}  // namespace

text_output& standard_output() {
    // A reader that goes away, or a file-size limit, must show as a failed
    // write (EPIPE, EFBIG), not kill the run.
    static bool signals_ignored = (std::signal(SIGPIPE, SIG_IGN), std::signal(SIGXFSZ, SIG_IGN), widen_pipe(), true);
    (void)signals_ignored;
    static text_output out{write_all, reader_gone, nullptr, false, 0, {}};
    return out;
}

}  // namespace platform
