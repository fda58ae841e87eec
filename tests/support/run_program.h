// Runs a built program as a child process and collects what it wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// gone_reader: a pipe whose reader has left before the program starts.
enum class stdout_to { pipe, dev_full, closed, early_close, file, gone_reader };

struct run_result {
    int status = -1;  // exit status, or 128 + signal number
    bool timed_out = false;
    std::string out;  // standard output (empty unless piped)
    std::string err;  // standard error
};

struct run_options {
    stdout_to target = stdout_to::pipe;
    std::string stdin_text;  // fed to standard input
    int timeout_seconds = 60;
    std::size_t early_close_after = 10;    // bytes read before closing, for early_close
    std::size_t address_space_limit = 0;   // RLIMIT_AS for the child, 0 for none
    std::size_t file_size_limit = 0;       // RLIMIT_FSIZE for the child, 0 for none
    std::size_t stack_limit = 0;           // RLIMIT_STACK for the child, 0 for none
    std::vector<std::string> environment;  // entries ("LC_ALL=C") added to the child's own
    std::string stdout_file;               // appended to, for stdout_to::file
    bool nonblocking_stdout = false;       // the pipe to the child is left non-blocking
};

// Runs `argv` (argv[0] the path, as it stands); status 127 when it cannot be.
// Standard input is fed while the outputs are read.
run_result run_program(const std::vector<std::string>& argv, const run_options& options = {});

// `argv` run by env with nothing in its environment but `set`: a shell
// under ssh without SendEnv, cron, a bare container.
std::vector<std::string> in_bare_environment(const std::vector<std::string>& set, const std::vector<std::string>& argv);

// `bytes` of code page 932 in the character set `to`, by the system's iconv:
// an oracle independent of the programs' own converters. The bytes reach it
// through a file, so a big text cannot fill a pipe that nobody reads yet.
// Throws when iconv fails.
std::string iconv_from_cp932(std::string_view bytes, const std::string& to);

// The whole content of a file, and writing one.
std::string read_whole_file(const std::string& path);
void write_whole_file(const std::string& path, const std::string& bytes);

}  // namespace test_support
