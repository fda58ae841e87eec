#include "tests/support/child_process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {

namespace {

// The test's environment with `added` set over it: an entry of `added`
// takes the place of the one of the same name.
std::vector<std::string> environment_with(const std::vector<std::string>& added) {
    std::vector<std::string> all;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view name(*entry, std::string_view(*entry).find('=') + 1);
        auto replaced = [&](const std::string& a) { return a.compare(0, name.size(), name) == 0; };
        if (std::none_of(added.begin(), added.end(), replaced)) all.emplace_back(*entry);
    }
    all.insert(all.end(), added.begin(), added.end());
    return all;
}

// The null-ended array of pointers that execve takes, into `strings`.
std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child just forked: system calls only, nothing allocated. The
// descriptors the parent made are close-on-exec; their copies in 0-2 are not.
[[noreturn]] void become(const child_plan& plan, const rlimit (&limits)[3], char* const* argv, char* const* envp) {
    // The programs must guard against these themselves, as under a shell.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    if (plan.controlling_terminal) {
        ::setsid();
        ::ioctl(plan.stdio[0], TIOCSCTTY, 0);
    }
    for (int fd = 0; fd < 3; ++fd)
        if (plan.stdio[fd] < 0)
            ::close(fd);
        else
            ::dup2(plan.stdio[fd], fd);
    const int resources[3] = {RLIMIT_AS, RLIMIT_FSIZE, RLIMIT_STACK};
    for (int i = 0; i < 3; ++i)
        if (limits[i].rlim_cur != 0) ::setrlimit(resources[i], &limits[i]);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
}

pid_t start(const child_plan& plan) {
    std::vector<std::string> argv = plan.argv, environment = environment_with(plan.environment);
    std::vector<char*> argv_pointers = pointers_to(argv), envp_pointers = pointers_to(environment);
    const rlimit limits[3] = {{plan.limits.address_space, plan.limits.address_space},
                              {plan.limits.file_size, plan.limits.file_size},
                              {plan.limits.stack, plan.limits.stack}};
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) become(plan, limits, argv_pointers.data(), envp_pointers.data());
    for (int fd = 0; fd < 3; ++fd)
        if (plan.stdio[fd] >= 0 && std::find(plan.stdio, plan.stdio + fd, plan.stdio[fd]) == plan.stdio + fd)
            ::close(plan.stdio[fd]);
    return child;
}

class deadline {
public:
    explicit deadline(int seconds) : end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    // Milliseconds left, 0 once it has passed.
    int left() const {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
        return static_cast<int>(std::clamp<long long>(ms.count(), 0, 1 << 30));
    }

private:
    std::chrono::steady_clock::time_point end_;
};

void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// Writes what the input pipe takes now; closes it when all is written or the reader has gone.
void feed(int& fd, std::string_view input, std::size_t& written) {
    ssize_t put = ::write(fd, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
    if (put > 0) written += static_cast<std::size_t>(put);
    if (written == input.size() || (put < 0 && errno != EINTR && errno != EAGAIN)) close_fd(fd);
}

// Appends what one output has; closes it at its end (EIO from a terminal
// whose far side has gone) or once it has given enough.
void take(child_output& output) {
    char chunk[65536];
    ssize_t got = ::read(output.fd, chunk, sizeof chunk);
    if (got > 0) output.into->append(chunk, static_cast<std::size_t>(got));
    bool ended = got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN);
    if (ended || output.into->size() >= output.stop_after) close_fd(output.fd);
}

// Feeds the input and reads the outputs until every output has ended: false at the deadline.
bool drain(int& input_fd, std::string_view input, std::vector<child_output>& outputs, const deadline& until) {
    std::size_t written = 0;
    if (input.empty()) close_fd(input_fd);
    auto open = [](const child_output& o) { return o.fd >= 0; };
    while (std::any_of(outputs.begin(), outputs.end(), open)) {
        std::vector<pollfd> ready{{input_fd, POLLOUT, 0}};
        for (const child_output& o : outputs) ready.push_back({o.fd, POLLIN, 0});
        int ms = until.left();
        if (ms == 0) return false;
        if (::poll(ready.data(), ready.size(), ms) < 0 && errno != EINTR) break;
        if (ready[0].revents != 0) feed(input_fd, input, written);
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (ready[i + 1].revents != 0) take(outputs[i]);
    }
    return true;
}

int wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

child_outcome run_child(const child_plan& plan, int input_fd, std::string_view input, std::vector<child_output> outputs,
                        int timeout_seconds) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test
    if (input_fd >= 0) ::fcntl(input_fd, F_SETFL, ::fcntl(input_fd, F_GETFL) | O_NONBLOCK);
    child_outcome outcome;
    pid_t child = start(plan);
    int input_end = input_fd;
    if (!drain(input_end, input, outputs, deadline(timeout_seconds))) {
        outcome.timed_out = true;
        ::kill(child, SIGKILL);
    }
    close_fd(input_end);
    for (child_output& o : outputs) close_fd(o.fd);
    outcome.status = wait_for(child);
    return outcome;
}

}  // namespace test_support
