// Standard output on POSIX systems: the descriptor written in full, through
// signals and a non-blocking descriptor. Into a file, a pipe or a socket go
// the memo's exact bytes; a terminal is given characters instead, decoded
// into the locale's set, so a person reads the Japanese there.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/locale_posix.h"
#include "platform/terminal_text.h"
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

bool write_bytes(const char* bytes, std::size_t size) { return write_all(nullptr, bytes, size); }

// The two large buffers go after every other zero-filled variable (GCC on
// x86-64 ELF; elsewhere they stay among them): the small ones that each run
// touches then share a page or two instead of lying past 1 MiB of buffer.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define MEMO_AFTER_SMALL_ZEROS [[gnu::section(".lbss")]]
#else
#define MEMO_AFTER_SMALL_ZEROS
#endif

// Made on first use, for a terminal only: a file or a pipe never touches
// its 16 KiB nor registers its end.
terminal_text& the_terminal() {
    MEMO_AFTER_SMALL_ZEROS static terminal_text text;
    return text;
}

bool write_to_terminal(void*, const char* bytes, std::size_t size) {
    return write_decoded(the_terminal(), {bytes, size}, write_bytes);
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

// The output is set up in place: one returned by value would clear and
// copy its 1 MiB buffer, pages that a short run never touches otherwise.
// Before main its constructor sets only its head (the buffer pointer into
// its own bytes): a page of the buffer is touched only when output reaches it.
MEMO_AFTER_SMALL_ZEROS text_output the_output;
// Among the small zero-filled variables, on a page every run touches.
bool on_terminal = false;

// What kind of file standard output is (st_mode), asked once; 0 when it is
// not open. Only a pipe is widened, and only a character device can be a
// terminal: a file is asked nothing more.
mode_t output_kind() {
    struct stat info {};
    return ::fstat(STDOUT_FILENO, &info) == 0 ? info.st_mode : 0;
}

drain_fn chosen_drain(bool character_device) {
    // The locale is looked at only for a terminal: a file or a pipe never pays for it.
    const char* set = character_device && ::isatty(STDOUT_FILENO) == 1 ? converted_character_set() : nullptr;
    if (set == nullptr || !open_terminal_text(the_terminal(), set)) return write_all;
    on_terminal = true;
    return write_to_terminal;
}

}  // namespace

text_output& standard_output() {
    // A reader that goes away, or a file-size limit, must show as a failed
    // write (EPIPE, EFBIG), not kill the run.
    static bool signals_ignored = (std::signal(SIGPIPE, SIG_IGN), std::signal(SIGXFSZ, SIG_IGN), true);
    (void)signals_ignored;
    static bool set_up = [] {
        mode_t kind = output_kind();
        if (S_ISFIFO(kind)) widen_pipe();
        the_output.drain = chosen_drain(S_ISCHR(kind));
        the_output.gone = reader_gone;
        return true;
    }();
    (void)set_up;
    return the_output;
}

// The last step of a run that succeeded: some file systems report a failed
// write only at the close. A lead byte still held is the output's last
// character, so it is shown first. (The usage failure needs no such step:
// its text ends in a line end, which leaves nothing held.)
bool close_standard_output() {
    if (on_terminal && !write_decoded_end(the_terminal(), write_bytes)) return false;
    // EBADF: it was never open (whoever started us closed it), so nothing
    // written went astray; a write to it would have failed already.
    return ::close(STDOUT_FILENO) == 0 || errno == EBADF;
}

}  // namespace platform
