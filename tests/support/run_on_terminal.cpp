#include "tests/support/run_on_terminal.h"

#include <fcntl.h>
#include <locale.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include "tests/support/child_process.h"

namespace test_support {

terminal_result run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                int timeout_seconds) {
    terminal_result result;
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B38400);
    ::cfsetospeed(&raw, B38400);
    int terminal = -1, far_side = -1;
    if (::openpty(&terminal, &far_side, nullptr, &raw, nullptr) != 0) return result;
    for (int fd : {terminal, far_side}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const child_plan plan{
        .argv = argv,
        .environment = environment,
        .stdio = {far_side, far_side, far_side},
        .controlling_terminal = true,
        .limits = {},
    };
    // The terminal's reads end when its far side has gone (EIO on Linux, end on the BSDs).
    child_outcome outcome = run_child(plan, -1, {}, {{terminal, &result.shown}}, timeout_seconds);
    result.status = outcome.status;
    result.timed_out = outcome.timed_out;
    return result;
}

terminal_result run_typed_into_pipe(const std::vector<std::string>& argv, const std::string& typed,
                                    int timeout_seconds) {
    terminal_result result;
    // Lines as typed, with nothing echoed or changed: CR LF arrives as it was written.
    termios lines{};
    lines.c_cflag = CS8 | CREAD;
    lines.c_lflag = ICANON;
    lines.c_cc[VEOF] = 4;
    lines.c_cc[VMIN] = 1;
    ::cfsetispeed(&lines, B38400);
    ::cfsetospeed(&lines, B38400);
    int terminal = -1, far_side = -1, out[2] = {-1, -1};
    if (::openpty(&terminal, &far_side, nullptr, &lines, nullptr) != 0) return result;
    int typing = ::dup(terminal);
    if (typing < 0 || ::pipe(out) != 0) {
        for (int fd : {terminal, typing, far_side}) ::close(fd);
        return result;
    }
    for (int fd : {terminal, typing, far_side, out[0], out[1]}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    const child_plan plan{
        .argv = argv,
        .environment = {},
        .stdio = {far_side, out[1], far_side},
        .controlling_terminal = true,
        .limits = {},
    };
    // The lines are typed while the output is read, within the deadline; a
    // copy of the terminal carries them, so that the terminal stays open on
    // this side until the child has ended.
    child_outcome outcome = run_child(plan, typing, typed, {{out[0], &result.shown}}, timeout_seconds);
    ::close(terminal);
    result.status = outcome.status;
    result.timed_out = outcome.timed_out;
    return result;
}

bool has_locale(const char* name) {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
    if (locale == nullptr) return false;
    ::freelocale(locale);
    return true;
}

}  // namespace test_support
