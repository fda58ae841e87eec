// Runs a built program with its standard output on a fresh pseudo-terminal,
// as a person at a terminal would, and collects what the terminal received.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct terminal_result {
    int status = -1;  // exit status, or 128 + signal number
    bool timed_out = false;
    std::string shown;  // every byte the terminal received, exactly
};

// `environment` entries ("LC_ALL=C.UTF-8") are added to the child's own.
// The terminal is raw: no line end is changed on the way.
terminal_result run_on_terminal(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                int timeout_seconds = 60);

// Runs a program whose controlling terminal (its standard input and error)
// is given `typed` while it runs, read line by line as a person types it
// (Ctrl-D at a line's start ends it), while its standard output is a pipe:
// `shown` is what the pipe received.
terminal_result run_typed_into_pipe(const std::vector<std::string>& argv, const std::string& typed,
                                    int timeout_seconds = 60);

// Whether the system has the locale, for a test that needs it.
bool has_locale(const char* name);

}  // namespace test_support
