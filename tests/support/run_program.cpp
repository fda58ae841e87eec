/*
 * Runs a child program with pipes or files as its standard streams and gathers its output, exit
 * status and timeout. The child's ends go into a plan and the parent's ends to run_child, which
 * starts the child, moves the bytes and closes the descriptors of both sides. The file helpers and
 * the iconv conversion build on this: the text goes through a file, and the converted bytes come
 * back as the child's output.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace test_support {

namespace {

// A pipe whose two ends close on exec: only the copies put in a child's
// standard streams reach it.
void make_pipe(int (&ends)[2]) {
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    // Without this the child would inherit the write end of its own input pipe and never see the
    // input end.
    for (int fd : ends) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

int open_for_child(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
}

// The child's standard output, and the end the parent reads (-1 for none).
int stdout_for_child(const run_options& options, int (&out_pipe)[2]) {
    switch (options.target) {
        case stdout_to::closed: return -1;
        case stdout_to::dev_full: return open_for_child("/dev/full", O_WRONLY);
        case stdout_to::file: return open_for_child(options.stdout_file, O_WRONLY | O_APPEND | O_CREAT);
        default:
            make_pipe(out_pipe);
            // The -1 left here tells run_program that there is no output to read.
            if (options.target == stdout_to::gone_reader) ::close(std::exchange(out_pipe[0], -1));
            // The flag belongs to the open pipe end, not the descriptor number, so the child's
            // copy made by dup2 has it too.
            if (options.nonblocking_stdout) ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
            return out_pipe[1];
    }
}

}  // namespace

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    int in_pipe[2], err_pipe[2], out_pipe[2] = {-1, -1};
    make_pipe(in_pipe);
    make_pipe(err_pipe);
    const child_plan plan{
        .argv = argv,
        .environment = options.environment,
        .stdio = {in_pipe[0], stdout_for_child(options, out_pipe), err_pipe[1]},
        .limits = {options.address_space_limit, options.file_size_limit, options.stack_limit},
    };
    run_result result;
    std::vector<child_output> outputs = {{err_pipe[0], &result.err}};
    if (out_pipe[0] >= 0) {
        bool early = options.target == stdout_to::early_close;
        // The limit is checked after each read of up to 65536 bytes, so with a limit of 10 a child
        // that writes 100 bytes at once can leave all 100 in `out`.
        outputs.push_back({out_pipe[0], &result.out, early ? options.early_close_after : std::size_t(-1)});
    }
    child_outcome outcome = run_child(plan, in_pipe[1], options.stdin_text, outputs, options.timeout_seconds);
    result.status = outcome.status;
    result.timed_out = outcome.timed_out;
    return result;
}

std::string read_whole_file(const std::string& path) {
    // A file that cannot be opened gives an empty string, as an empty file does.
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
    // The shell takes `to` as $0 and `path` as $1, so neither is parsed as shell text; exec makes
    // the status iconv's own.
    auto r = run_program({"/bin/sh", "-c", "exec iconv -f CP932 -t \"$0\" \"$1\"", to, path});
    if (r.status != 0) throw std::runtime_error("iconv -f CP932 -t " + to + " failed: " + r.err);
    return r.out;
}

std::vector<std::string> in_bare_environment(const std::vector<std::string>& set,
                                             const std::vector<std::string>& argv) {
    // The entries must stand before the program, since env takes the first word without "=" as the
    // command.
    std::vector<std::string> wrapped = {"/usr/bin/env", "-i"};
    wrapped.insert(wrapped.end(), set.begin(), set.end());
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

}  // namespace test_support
