// The one way the tests start a program. Everything the child needs (its
// argv, its environment, its descriptors) is made before fork: the child only
// puts descriptors in place and calls execve, so a lock held by another
// thread of the test cannot stop it. The parent feeds standard input while
// it reads the outputs, so neither side waits on a full pipe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// Resource limits for the child; 0 leaves one as it is.
struct child_limits {
    std::size_t address_space = 0;  // RLIMIT_AS
    std::size_t file_size = 0;      // RLIMIT_FSIZE
    std::size_t stack = 0;          // RLIMIT_STACK
};

struct child_plan {
    std::vector<std::string> argv;         // argv[0] is the path run, as it stands
    std::vector<std::string> environment;  // "NAME=value" entries set over the test's own
    // The child's standard input, output and error; -1 leaves one closed.
    // The parent closes them once the child has started.
    int stdio[3] = {-1, -1, -1};
    bool controlling_terminal = false;  // stdio[0] is a terminal, made the child's own in a new session
    child_limits limits;
};

// A descriptor the parent reads from until it ends, or until `stop_after`
// bytes have come; then the parent closes it.
struct child_output {
    int fd;
    std::string* into;
    std::size_t stop_after = static_cast<std::size_t>(-1);
};

struct child_outcome {
    int status = -1;  // exit status, or 128 + signal number
    bool timed_out = false;
};

// Starts `plan`, writes `input` to `input_fd` (then closes it; -1 for none)
// while it reads every output to its end, and waits for the child. At the
// deadline the child is killed and the outcome says it timed out.
child_outcome run_child(const child_plan& plan, int input_fd, std::string_view input, std::vector<child_output> outputs,
                        int timeout_seconds);

}  // namespace test_support
