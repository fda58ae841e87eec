// Both programs close standard output at the end of a run: a close that fails
// (here made to fail by a preloaded library) is a failed write, status 1,
// even though every byte reached the pipe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/golden_month.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using test_support::run_program;

#ifdef MEMO_UNDER_EMULATOR
constexpr bool preloads_reach_the_program = false;
#else
constexpr bool preloads_reach_the_program = true;
#endif

// The program run with the failing close preloaded.
test_support::run_options close_fails() {
    test_support::run_options options;
    options.environment = {"LD_PRELOAD=" CLOSE_FAILS_PRELOAD};
    return options;
}

TEST(output_close_e2e_test, a_failed_close_is_a_failed_write) {
    if (!preloads_reach_the_program) GTEST_SKIP() << "a preloaded library does not reach a program under an emulator";
    const std::string& golden = test_support::may_1990();
    test_support::temp_dir folder;
    const std::string memo = folder.path() + "/may.txt";
    test_support::write_whole_file(memo, golden);
    struct {
        const char* name;
        std::vector<std::string> argv;
        std::string out;  // written in full before the close, which then fails
    } cases[] = {
        {"dayrill", {DAYRILL_PATH, "/y90", "/m5"}, golden},
        {"lumsift_titles", {LUMSIFT_PATH, "/t", "", memo}, golden},
        {"lumsift_no_hit", {LUMSIFT_PATH, "/s", "no such text", memo}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = run_program(c.argv);
        EXPECT_EQ(plain.status, 0);
        auto failing = run_program(c.argv, close_fails());
        EXPECT_EQ(failing.status, 1);
        EXPECT_TRUE(failing.out == c.out) << failing.out.size() << " bytes";  // the usage text is dropped
        EXPECT_EQ(failing.err, "");
    }
}

}  // namespace
