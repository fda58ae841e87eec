#include "tests/support/run_on_terminal.h"

#include <cerrno>
#include <chrono>
#include <locale.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <util.h>
#elif defined(__FreeBSD__) || defined(__DragonFly__)
#include <libutil.h>
#else
#include <pty.h>
#endif

#include "tests/support/run_program.h"

namespace test_support {

namespace {

// Reads until the terminal's far side is closed (EIO on Linux, end on the BSDs).
bool read_all(int terminal, std::string& into, int timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return true;
        ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got > 0)
            into.append(buffer, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            return true;
    }
}

}  // namespace

terminal_result run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                int timeout_seconds) {
    terminal_result result;
    termios raw{};
    ::cfmakeraw(&raw);
    ::cfsetispeed(&raw, B38400);
    ::cfsetospeed(&raw, B38400);
    int terminal = -1;
    pid_t child = ::forkpty(&terminal, nullptr, &raw, nullptr);
    if (child < 0) return result;
    if (child == 0) exec_program(argv, environment);
    if (!read_all(terminal, result.shown, timeout_seconds)) {
        result.timed_out = true;
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(terminal);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool has_locale(const char* name) {
    locale_t locale = ::newlocale(LC_CTYPE_MASK, name, nullptr);
    if (locale == nullptr) return false;
    ::freelocale(locale);
    return true;
}

}  // namespace test_support
