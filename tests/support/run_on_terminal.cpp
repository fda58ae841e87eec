#include "tests/support/run_on_terminal.h"

#include <fcntl.h>
#include <locale.h>
#include <termios.h>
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

bool has_locale(const char* name) {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
    if (locale == nullptr) return false;
    ::freelocale(locale);
    return true;
}

}  // namespace test_support
