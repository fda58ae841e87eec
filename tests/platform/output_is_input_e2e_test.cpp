// Standard output that is the very file or stream being searched is refused
// before anything is written, for every kind of file: the search would read
// its own output without end. Where the system cannot say (fstat fails,
// here made to by a preloaded library), the run is refused all the same.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::run_program;

using test_support::lumsift_usage;

// The search reads the pipe it writes to: it would wait for itself.
TEST(output_is_input_e2e_test, the_pipe_it_writes_to_is_refused_at_once) {
    test_support::run_options options;
    options.timeout_seconds = 10;
    auto r = run_program({LUMSIFT_PATH, "/s", "x", "/dev/stdout"}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, lumsift_usage);
}

// The search reads the terminal it writes to: it would wait for a person.
// By any of its names: /dev/tty is another device than /dev/pts/N.
TEST(output_is_input_e2e_test, the_terminal_it_writes_to_is_refused_at_once) {
    for (const char* name : {"/dev/stdout", "/dev/tty"}) {
        SCOPED_TRACE(name);
        auto r = test_support::run_on_terminal({LUMSIFT_PATH, "/s", "x", name}, {"LC_ALL=C"}, 10);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.shown, lumsift_usage);
    }
}

// Into a pipe, what is typed at the terminal is searched like any text.
TEST(output_is_input_e2e_test, a_terminal_read_into_a_pipe_is_searched) {
    const std::string typed = "# 1990/05/03 (Thu) --\r\n:x marks\r\n\r\n\x04";
    for (const char* name : {"/dev/tty", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        auto r = test_support::run_typed_into_pipe({LUMSIFT_PATH, "/s", "x", name}, typed, 10);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.shown, "# 1990/05/03  :x marks\r\n");
    }
}

// Standard streams closed by whoever started the search leave their numbers
// free; the file opened must not take the output's or the error's. Standard output
// closed is no output at all: no hit, status 0; a hit is a failed write,
// status 1. A closed standard input is no file to read.
TEST(output_is_input_e2e_test, closed_standard_streams_keep_their_meaning) {
    test_support::temp_dir folder;
    const std::string memo = folder.path() + "/memo.txt";
    test_support::write_whole_file(memo, "# 1990/05/03 (Thu) --\r\n:note\r\n\r\n");
    struct {
        const char* name;
        bool closed[3];  // standard input, output, error
        std::string pattern, file;
        int status;
        std::string out;  // what a piped standard output received
    } cases[] = {
        {"output_no_hit", {false, true, false}, "zzzz", memo, 0, ""},
        {"output_hit", {false, true, false}, "note", memo, 1, ""},
        {"output_dev_null", {false, true, false}, "zzzz", "/dev/null", 0, ""},
        {"all_no_hit", {true, true, true}, "zzzz", memo, 0, ""},
        {"all_hit", {true, true, true}, "note", memo, 1, ""},
        {"input_and_error_hit", {true, false, true}, "note", memo, 0, "# 1990/05/03  :note\r\n"},
        {"input_named_as_the_file", {true, false, false}, "x", "/dev/stdin", 1, lumsift_usage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int out[2] = {-1, -1};
        ASSERT_EQ(::pipe(out), 0);
        const int given[3] = {::open("/dev/null", O_RDONLY), out[1], ::dup(out[1])};
        test_support::child_plan plan;
        plan.argv = {LUMSIFT_PATH, "/s", c.pattern, c.file};
        for (int fd : {out[0], given[0], given[1], given[2]}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        for (int fd = 0; fd < 3; ++fd)
            if (c.closed[fd])
                ::close(given[fd]);
            else
                plan.stdio[fd] = given[fd];
        std::string piped;
        auto r = test_support::run_child(plan, -1, {}, {{out[0], &piped}}, 30);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(piped, c.out);
    }
}

TEST(output_is_input_e2e_test, a_file_it_cannot_compare_is_left_as_it_was) {
#ifdef MEMO_UNDER_EMULATOR
    GTEST_SKIP() << "a preloaded library does not reach a program under an emulator";
#else
    test_support::temp_dir folder;
    const std::string memo_path = folder.path() + "/memo.txt";
    const std::string memo = "# 1990/05/03 (Thu) --\r\n:note\r\n\r\n";
    test_support::write_whole_file(memo_path, memo);
    for (const char* side : {"output", "input"}) {
        SCOPED_TRACE(std::string("fstat fails on the ") + side);
        test_support::run_options appended;
        appended.target = test_support::stdout_to::file;
        appended.stdout_file = memo_path;
        appended.environment = {"LD_PRELOAD=" FSTAT_FAILS_PRELOAD, std::string("FSTAT_FAILS=") + side};
        auto r = run_program({LUMSIFT_PATH, "/s", ":", memo_path}, appended);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(test_support::read_whole_file(memo_path), memo);
    }
#endif
}

}  // namespace
