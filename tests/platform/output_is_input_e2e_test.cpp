// Standard output that is the very file or stream being searched is refused
// before anything is written, for every kind of file: the search would read
// its own output without end. Where the system cannot say (fstat fails,
// here made to by a preloaded library), the run is refused all the same.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_on_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::run_program;

const std::string usage = "\r\n\tA>lumsift /[ts] str file\r\n";

// The search reads the pipe it writes to: it would wait for itself.
TEST(output_is_input_e2e_test, the_pipe_it_writes_to_is_refused_at_once) {
    test_support::run_options options;
    options.timeout_seconds = 10;
    auto r = run_program({LUMSIFT_PATH, "/s", "x", "/dev/stdout"}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage);
}

// The search reads the terminal it writes to: it would wait for a person.
// By any of its names: /dev/tty is another device than /dev/pts/N.
TEST(output_is_input_e2e_test, the_terminal_it_writes_to_is_refused_at_once) {
    for (const char* name : {"/dev/stdout", "/dev/tty"}) {
        SCOPED_TRACE(name);
        auto r = test_support::run_on_terminal({LUMSIFT_PATH, "/s", "x", name}, {"LC_ALL=C"}, 10);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.shown, usage);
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
