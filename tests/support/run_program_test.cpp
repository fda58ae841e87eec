// The process runner itself, with the system's own tools as the children:
// what it feeds and collects, the environment it gives, and its deadline.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

using test_support::run_options;
using test_support::run_program;

// A child that writes more than a pipe holds before it reads: the input is
// fed while the output is read, or both sides would wait for ever.
TEST(run_program_test, input_is_fed_while_the_output_is_read) {
    run_options options;
    options.stdin_text = std::string(1u << 20, 'a');
    options.timeout_seconds = 30;
    auto r = run_program({"/bin/sh", "-c", "head -c 300000 /dev/zero && cat"}, options);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == std::string(300000, '\0') + options.stdin_text) << r.out.size() << " bytes";
}

TEST(run_program_test, environment_entries_replace_the_tests_own) {
    run_options options;
    options.environment = {"LC_ALL=POSIX", "MEMO_RUNNER_TEST=x"};
    auto r = run_program({"/bin/sh", "-c", "env | grep -c '^LC_ALL='; echo \"$LC_ALL $MEMO_RUNNER_TEST\""}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "1\nPOSIX x\n");
}

TEST(run_program_test, a_child_past_its_deadline_is_killed) {
    run_options options;
    options.timeout_seconds = 1;
    auto r = run_program({"/bin/sh", "-c", "exec tail -f /dev/null"}, options);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.status, 128 + 9);
    EXPECT_EQ(run_program({"/no/such/program"}).status, 127);
}

}  // namespace
