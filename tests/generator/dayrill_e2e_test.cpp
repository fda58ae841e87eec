// The real dayrill binary: exact bytes on standard output and exit status.
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

#include "tests/support/golden_month.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/run_program.h"

namespace {

using test_support::run_program;

using test_support::dayrill_usage;

// Takes the arguments by value, so putting the program's path in front as argv[0] leaves the
// caller's list unchanged for later use in trace messages.
test_support::run_result dayrill(std::vector<std::string> args, const test_support::run_options& options = {}) {
    args.insert(args.begin(), DAYRILL_PATH);
    return run_program(args, options);
}

// Counts matches that don't overlap, since each search resumes just past the last match: "aa"
// occurs once in "aaa". `part` must not be empty, or the position would never advance and the loop
// would not end.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
    return n;
}

// May 1990 byte for byte: 31 entries from a Tuesday, 憲法記念日, 国民の祝日
// and 子供の日 on the 3rd to the 5th, every line end CR LF.
TEST(dayrill_e2e_test, may_1990_matches_the_golden_file) {
    const std::string& golden = test_support::may_1990();
    ASSERT_EQ(golden.size(), 2384u);
    // The options work in either order. 65541 is 65536 + 5, so its low 16 bits give month 5, and
    // 90 means the same year as 1990.
    const std::vector<std::string> calls[] = {{"/y90", "/m5"}, {"/m5", "/y90"}, {"/m65541", "/y1990"}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0] + " " + call[1]);
        auto r = dayrill(call);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == golden) << "output differs from tests/golden/may1990.txt";
    }
}

TEST(dayrill_e2e_test, february_lengths) {
    // 2000 is a leap year because 400 divides it, while 1900 is not. Zero and a missing number
    // both mean 1900, and 96 gets the 29 days of 1996.
    struct {
        std::vector<std::string> args;
        std::size_t days;
    } cases[] = {{{"/y2000", "/m2"}, 29},
                 {{"/y1900", "/m2"}, 28},
                 {{"/y0", "/m2"}, 28},
                 {{"/y", "/m2"}, 28},
                 {{"/y96", "/m2"}, 29}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        auto r = dayrill(c.args);
        EXPECT_EQ(r.status, 0);
        // Each day's entry ends in one END line, so their number is the length of the month.
        EXPECT_EQ(count(r.out, "END\r\n"), c.days);
    }
    EXPECT_EQ(dayrill({"/y0", "/m2"}).out, dayrill({"/y1900", "/m2"}).out);
    EXPECT_EQ(dayrill({"/y", "/m2"}).out.substr(0, 13), "# 1900/02/01 ");
}

TEST(dayrill_e2e_test, usage_failures_write_only_the_usage_text) {
    const std::vector<std::string> calls[] = {{"/y90"},         {"/y90", "/m5", "x"}, {"/Y90", "/m5"}, {"/y90", "/M5"},
                                              {"/", "/m5"},     {"/y90", "/m13"},     {"/y90", "/m0"}, {"/y90", "/m"},
                                              {"/y90", "/m-1"}, {"/x", "/m5"},        {"a", "b", "c"}};
    for (const auto& call : calls) {
        // The first call has a single argument, so call[1] may be read only after the size check.
        SCOPED_TRACE(call[0] + (call.size() > 1 ? " " + call[1] : ""));
        auto r = dayrill(call);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, dayrill_usage);
        EXPECT_EQ(r.err, "");
    }
}

TEST(dayrill_e2e_test, current_month_without_arguments) {
    auto stamp_now = [] {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "# %d/%02d/01 ", local.tm_year + 1900, local.tm_mon + 1);
        return std::string(stamp);
    };
    // The month may turn while the program runs, so a stamp is taken on each side and either is
    // accepted.
    std::string before = stamp_now();
    auto r = dayrill({});
    std::string after = stamp_now();
    EXPECT_EQ(r.status, 0);
    std::string first = r.out.substr(0, 13);
    EXPECT_TRUE(first == before || first == after) << first;
    // One option alone sets only its own part; the rest is today's.
    auto may = dayrill({"/m5", "x"});
    // The first six characters are "# " and the four-digit year.
    EXPECT_EQ(may.out.substr(0, 13), before.substr(0, 6) + "/05/01 ");
}

}  // namespace
