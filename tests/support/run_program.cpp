#include "tests/support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

void redirect_stdout(const run_options& options, int pipe_write) {
    switch (options.target) {
        case stdout_to::closed: ::close(STDOUT_FILENO); return;
        case stdout_to::dev_full: ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); return;
        case stdout_to::file:
            ::dup2(::open(options.stdout_file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600), STDOUT_FILENO);
            return;
        default:
            if (options.nonblocking_stdout) ::fcntl(pipe_write, F_SETFL, ::fcntl(pipe_write, F_GETFL) | O_NONBLOCK);
            ::dup2(pipe_write, STDOUT_FILENO);
    }
}

struct stream {
    int fd;
    std::string* into;
};

}  // namespace

void exec_program(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
}

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    std::signal(SIGPIPE, SIG_IGN);  // a child that exits early must not kill the test
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0 || ::pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
    int open_streams = 2;
    if (options.target == stdout_to::gone_reader) {
        ::close(out_pipe[0]);
        out_pipe[0] = -1;
        --open_streams;
    }
    pid_t child = ::fork();
    if (child == 0) {
        // The programs must guard against these themselves, as under a shell.
        std::signal(SIGPIPE, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        ::dup2(in_pipe[0], STDIN_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        redirect_stdout(options, out_pipe[1]);
        const struct {
            int resource;
            std::size_t size;
        } limits[] = {{RLIMIT_AS, options.address_space_limit},
                      {RLIMIT_FSIZE, options.file_size_limit},
                      {RLIMIT_STACK, options.stack_limit}};
        for (const auto& limit : limits) {
            rlimit both{limit.size, limit.size};
            if (limit.size != 0) ::setrlimit(limit.resource, &both);
        }
        for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], in_pipe[0], in_pipe[1]})
            if (fd >= 0) ::close(fd);
        exec_program(argv, options.environment);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::close(in_pipe[0]);
    // Small inputs only: the pipe holds them without a reader.
    if (!options.stdin_text.empty()) (void)!::write(in_pipe[1], options.stdin_text.data(), options.stdin_text.size());
    ::close(in_pipe[1]);

    run_result result;
    stream streams[2] = {{out_pipe[0], &result.out}, {err_pipe[0], &result.err}};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    while (open_streams > 0) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i) fds[i] = {streams[i].fd, POLLIN, 0};
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            result.timed_out = true;
            ::kill(child, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (streams[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[65536];
            ssize_t got = ::read(streams[i].fd, chunk, sizeof chunk);
            if (got > 0) streams[i].into->append(chunk, static_cast<std::size_t>(got));
            bool close_early = i == 0 && options.target == stdout_to::early_close &&
                               result.out.size() >= options.early_close_after;
            if (got <= 0 || close_early) {
                ::close(streams[i].fd);
                streams[i].fd = -1;
                --open_streams;
            }
        }
    }
    for (stream& s : streams)
        if (s.fd >= 0) ::close(s.fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_whole_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string iconv_from_cp932(std::string_view bytes, const std::string& to) {
    temp_dir folder;
    const std::string path = folder.path() + "/cp932";
    write_whole_file(path, std::string(bytes));
    auto r = run_program({"/bin/sh", "-c", "exec iconv -f CP932 -t \"$0\" \"$1\"", to, path});
    if (r.status != 0) throw std::runtime_error("iconv -f CP932 -t " + to + " failed: " + r.err);
    return r.out;
}

}  // namespace test_support
