// Both programs under hostile input and broken output: each case has its
// exit status, its exact output where one is defined, and a time limit.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/golden_month.h"
#include "tests/support/memo_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/scan_model.h"
#include "tests/support/temp_dir.h"

namespace {

using finder::scan_mode;
using test_support::may_1990;
using test_support::run_options;
using test_support::run_program;
using test_support::stdout_to;

const std::string& finder_usage = test_support::lumsift_usage;
const std::string& generator_usage = test_support::dayrill_usage;

class hostile_e2e_test : public ::testing::Test {
protected:
    // A writer still waiting for a reader (the run ended before it opened
    // its FIFO, or before the writer got to its open) is let go by readers
    // that come and go until it has ended: its writes then fail. One that
    // does not end within a minute fails the test.
    void TearDown() override {
        for (std::size_t i = 0; i < writers.size(); ++i) {
            const std::string path = fifo_path(i);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::unique_lock<std::mutex> hold(writers_lock);
            while (!writer_ended(hold, i) && std::chrono::steady_clock::now() < until) {
                hold.unlock();
                int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
                hold.lock();
            }
            bool ended = ended_writers[i];
            hold.unlock();
            if (ended) {
                writers[i].join();
            } else {
                ADD_FAILURE() << "the writer of " << path << " did not end";
                writers[i].detach();
            }
        }
    }
    // Whether writer `i` has ended, given a millisecond to.
    bool writer_ended(std::unique_lock<std::mutex>& hold, std::size_t i) {
        return writers_ended.wait_for(hold, std::chrono::milliseconds(1), [&] { return ended_writers[i]; });
    }
    std::string fifo_path(std::size_t i) const { return dir + "/fifo" + std::to_string(i); }
    std::string file(const std::string& name, const std::string& bytes) {
        std::string path = dir + "/" + name;
        test_support::write_whole_file(path, bytes);
        return path;
    }
    // A FIFO that a thread fills with `bytes` once a reader opens it, in
    // pieces no larger than a pipe holds, until the reader goes away.
    std::string fifo_fed(std::string bytes) {
        const std::size_t i = writers.size();
        std::string path = fifo_path(i);
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        {
            std::lock_guard<std::mutex> hold(writers_lock);
            ended_writers.push_back(false);
        }
        writers.emplace_back([this, i, path, bytes = std::move(bytes)] {
            int fd = ::open(path.c_str(), O_WRONLY);
            for (std::size_t at = 0; at < bytes.size(); at += 65536)
                if (::write(fd, bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at)) < 0) break;
            ::close(fd);
            {
                std::lock_guard<std::mutex> hold(writers_lock);
                ended_writers[i] = true;
            }
            writers_ended.notify_all();
        });
        return path;
    }
    test_support::temp_dir folder;
    const std::string dir = folder.path();
    std::mutex writers_lock;
    std::condition_variable writers_ended;
    std::deque<bool> ended_writers;  // guarded by writers_lock
    std::vector<std::thread> writers;
};

struct hostile_file {
    const char* name;
    std::string bytes;
    scan_mode mode;
    std::string pattern;
};

// A big memo: `month` again and again, to at least `size` bytes.
std::string repeated(const std::string& month, std::size_t size) {
    std::string big;
    while (big.size() < size) big += month;
    return big;
}

std::string random_bytes(std::size_t size) {
    std::mt19937 rng(5);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    return bytes;
}

// Files whose output the line-by-line model defines.
TEST_F(hostile_e2e_test, hostile_files_give_the_model_output) {
    std::string long_line(64u << 20, 'q');
    long_line[long_line.size() / 2] = 'Z';
    std::string cr_ends;  // a CR alone ends no line: 9 MiB of one line, for the parallel scan
    while (cr_ends.size() < (9u << 20)) cr_ends += "abc\r";
    const hostile_file cases[] = {
        {"random_binary", random_bytes(4u << 20), scan_mode::string, "a"},
        {"random_binary_title", random_bytes(4u << 20), scan_mode::title, ""},
        {"one_64_mib_line", "t\r\n" + long_line + "\r\n", scan_mode::string, "qZq"},
        {"one_64_mib_line_title", long_line, scan_mode::title, "q"},
        {"million_empty_lines", std::string(1'000'000, '\n'), scan_mode::title, ""},
        {"only_crs", std::string(1u << 20, '\r'), scan_mode::string, ""},
        // Big files read in stretches by several threads, all of one line.
        {"one_48_mib_line_of_nuls", std::string(48u << 20, '\0') + "\nzz hit\n", scan_mode::string, "hit"},
        {"one_48_mib_line_of_nuls_title", std::string(48u << 20, '\0') + "\n\nhit\n", scan_mode::title, "hit"},
        {"cr_line_ends", cr_ends + "hit\n", scan_mode::string, "hit"},
        {"ctrl_z_first", "\x1a# 1990/05/03 (Thu)\r\n:\r\n", scan_mode::title, ""},
    };
    for (const hostile_file& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = file(c.name, c.bytes);
        auto r = run_program({LUMSIFT_PATH, c.mode == scan_mode::title ? "/t" : "/s", c.pattern, path});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(r.out == test_support::scan_model(c.mode, c.pattern, c.bytes)) << "output differs";
    }
}

TEST_F(hostile_e2e_test, fifo_is_read_like_a_file) {
    std::string memo = "# 1990/05/03 (Thu) --\r\n:dentist\r\n\r\n# 1990/05/04 (Fri) --\r\n:\r\n\r\n", text;
    std::string one = "# 1990/05/03  :dentist\r\n", all;
    for (int i = 0; i < 1000; ++i) text += memo, all += one;
    auto r = run_program({LUMSIFT_PATH, "/s", "dentist", fifo_fed(text)});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, all);
}

// A pipe hands over at most 64 KiB a read: one line of 64 MiB arrives in a
// thousand pieces and must still be found whole, in either mode.
TEST_F(hostile_e2e_test, long_line_through_a_fifo) {
    std::string line(64u << 20, 'x');
    line.back() = 'Q';
    std::string text = "t\n" + line + "\n";
    auto r = run_program({LUMSIFT_PATH, "/s", "xQ", fifo_fed(text)});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "t " + line + "\r\n") << "output of " << r.out.size() << " bytes differs";
    r = run_program({LUMSIFT_PATH, "/t", "", fifo_fed("\n" + line + "\nz")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == line + "\r\nz\r\n") << "output of " << r.out.size() << " bytes differs";
}

TEST_F(hostile_e2e_test, huge_arguments) {
#ifdef MEMO_UNDER_WINE
    GTEST_SKIP() << "Wine starts no program with a command line of 32,760 characters or more";
#endif
    std::string pattern(100000, 'p');
    std::string path = file("memo", "t\n" + pattern + "\n\n" + pattern.substr(1) + "\n");
    auto r = run_program({LUMSIFT_PATH, "/s", pattern, path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "t " + pattern + "\r\n");
    r = run_program({LUMSIFT_PATH, "/t", pattern, path});
    EXPECT_EQ(r.out, "");
    // 100 000 digits: the low 16 bits decide, so these read as 5 and 90.
    r = run_program({DAYRILL_PATH, "/m" + std::string(99999, '0') + "5", "/y" + std::string(99998, '0') + "90"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, may_1990());
    r = run_program({DAYRILL_PATH, "/m" + std::string(100000, '9'), "/y90"});  // reads as -1
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, generator_usage);
}

struct broken_output {
    const char* name;
    std::vector<std::string> argv;  // the memo file is appended for lumsift
    stdout_to target;
    int status;
};

TEST_F(hostile_e2e_test, broken_standard_output) {
    const std::string& month = may_1990();
    std::string path = file("big", repeated(month, 8u << 20)), small = file("month", month);
    const broken_output cases[] = {
        {"dayrill_dev_full", {DAYRILL_PATH, "/y90", "/m5"}, stdout_to::dev_full, 1},
        {"dayrill_usage_dev_full", {DAYRILL_PATH, "/y90"}, stdout_to::dev_full, 1},
        {"dayrill_closed", {DAYRILL_PATH, "/y90", "/m5"}, stdout_to::closed, 1},
        // The whole month fits the pipe before the reader goes: written, so 0.
        {"dayrill_early_close", {DAYRILL_PATH, "/y90", "/m5"}, stdout_to::early_close, 0},
        {"lumsift_dev_full", {LUMSIFT_PATH, "/s", "", path}, stdout_to::dev_full, 1},
        // All of it fits the output's buffer: the write fails only at the end.
        {"lumsift_small_dev_full", {LUMSIFT_PATH, "/s", "", small}, stdout_to::dev_full, 1},
        {"lumsift_closed", {LUMSIFT_PATH, "/t", "(Sun)", path}, stdout_to::closed, 1},
        {"lumsift_usage_closed", {LUMSIFT_PATH, "/T", "x", path}, stdout_to::closed, 1},
        {"lumsift_early_close", {LUMSIFT_PATH, "/s", "", path}, stdout_to::early_close, 1},
        {"lumsift_no_output_dev_full", {LUMSIFT_PATH, "/s", "zyzzyva", path}, stdout_to::dev_full, 0},
    };
    for (const broken_output& c : cases) {
        SCOPED_TRACE(c.name);
        run_options options;
        options.target = c.target;
        options.timeout_seconds = 30;
        auto r = run_program(c.argv, options);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
        if (c.target == stdout_to::early_close) {
            EXPECT_GE(r.out.size(), 10u);
            EXPECT_EQ(r.out.substr(0, 10), c.argv[0] == DAYRILL_PATH ? month.substr(0, 10) : "# 1990/05/");
        }
    }
}

// A run that writes nothing notices that its reader has gone, whatever the
// file's size: small files are scanned on one thread, big ones on several.
TEST_F(hostile_e2e_test, reader_gone_before_anything_is_written) {
#ifdef MEMO_UNDER_WINE
    GTEST_SKIP() << "Windows has no way to ask a pipe whether its reader is gone: only a failed write tells";
#endif
    std::string big = repeated(may_1990(), 48u << 20);
    run_options gone;
    gone.target = stdout_to::gone_reader;
    for (std::size_t size : {std::size_t{7u << 20}, std::size_t{(8u << 20) - 1}, std::size_t{8u << 20}, big.size()}) {
        SCOPED_TRACE(size);
        std::string path = file("memo" + std::to_string(size), big.substr(0, size));
        auto r = run_program({LUMSIFT_PATH, "/s", "nohitxx", path}, gone);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
    }
}

// Once the reader of the output has gone, the work stops within a block,
// even when the input never ends.
TEST_F(hostile_e2e_test, output_gone_stops_an_endless_input) {
    run_options early;
    early.target = stdout_to::early_close;
    early.timeout_seconds = 20;
    std::vector<std::vector<std::string>> calls = {{LUMSIFT_PATH, "/t", "", "/dev/zero"}};
#ifndef MEMO_UNDER_WINE  // under Wine, /dev/stdin is not the pipe the shell made
    calls.push_back({"/bin/sh", "-c", "yes | " LUMSIFT_PATH " /s y /dev/stdin"});
    calls.push_back({"/bin/sh", "-c", "yes | " LUMSIFT_PATH " /t y /dev/stdin"});
#endif
    for (const auto& call : calls) {
        SCOPED_TRACE(call.back());
        auto r = run_program(call, early);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
    }
}

// Standard output appended to the very file being read would grow it without
// end: nothing is written, the file stays as it was, and the run fails.
TEST_F(hostile_e2e_test, input_that_is_the_output_is_refused) {
    std::string memo = "# 1990/05/03 (Thu) --\r\n:note\r\n\r\n";
    std::string path = file("self", memo);
    run_options self;
    self.target = stdout_to::file;
    self.stdout_file = path;
    for (const char* mode : {"/s", "/t"}) {
#ifdef MEMO_UNDER_WINE
        // A standard output that Wine made from a Unix descriptor tells
        // nothing of its file: cmd makes the redirection, as on Windows.
        std::string line = std::string("cd ") + dir + " && " MEMO_WINE " cmd /c \"" MEMO_WINDOWS_LUMSIFT " " + mode +
                           " note self >> self\"";
        auto r = run_program({"/bin/sh", "-c", line});
#else
        auto r = run_program({LUMSIFT_PATH, mode, "", path}, self);
#endif
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(test_support::read_whole_file(path), memo);
    }
    // Another file, and /dev/null on both sides, are ordinary runs.
    self.stdout_file = dir + "/other";
    EXPECT_EQ(run_program({LUMSIFT_PATH, "/s", "note", path}, self).status, 0);
    EXPECT_EQ(test_support::read_whole_file(self.stdout_file), "# 1990/05/03  :note\r\n");
    self.stdout_file = "/dev/null";
    EXPECT_EQ(run_program({LUMSIFT_PATH, "/s", "note", "/dev/null"}, self).status, 0);
}

// A file-size limit makes the write fail (EFBIG); it must not kill the run
// with a signal.
TEST_F(hostile_e2e_test, file_size_limit_is_a_failed_write) {
#ifdef MEMO_UNDER_WINE
    GTEST_SKIP() << "Wine itself dies of SIGXFSZ; Windows has no such signal";
#endif
    std::string memo = file("memo", may_1990());
    run_options limited;
    limited.target = stdout_to::file;
    limited.file_size_limit = 1024;
    const std::vector<std::string> calls[] = {{DAYRILL_PATH, "/y90", "/m5"}, {LUMSIFT_PATH, "/s", "", memo}};
    for (const auto& call : calls) {
        SCOPED_TRACE(call[0]);
        limited.stdout_file = dir + "/out" + std::to_string(call.size());
        auto r = run_program(call, limited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "");
    }
}

// A non-blocking standard output says "try again" when the pipe is full:
// every byte must still arrive, and the run succeed.
TEST_F(hostile_e2e_test, non_blocking_output_loses_nothing) {
    const std::string& month = may_1990();
    std::string big = repeated(month, 4u << 20);
    std::string path = file("big", big);
    run_options nonblocking;
    nonblocking.nonblocking_stdout = true;
    auto r = run_program({LUMSIFT_PATH, "/t", "", path}, nonblocking);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == big) << r.out.size() << " of " << big.size() << " bytes";
    r = run_program({DAYRILL_PATH, "/y90", "/m5"}, nonblocking);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, month);
}

// A line is never held whole: with far less address space than the line
// takes, both modes find it, the line read again to be printed, from the
// file itself or, through a pipe, from the temporary file the line went to. (A sanitizer's shadow
// memory needs more address space than any such limit leaves, so sanitized builds skip this case.)
TEST_F(hostile_e2e_test, long_lines_within_a_small_address_space) {
#if defined(MEMO_UNDER_SANITIZER) || defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "address space limits do not combine with a sanitizer's shadow memory or an emulator";
#else
    std::string line(48u << 20, 'x');
    std::string path = file("long", "t\n" + line);
    run_options small;
    small.address_space_limit = 32u << 20;
    auto r = run_program({LUMSIFT_PATH, "/s", "x", path}, small);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "t " + line + "\r\n") << r.out.size() << " bytes";
    r = run_program({LUMSIFT_PATH, "/t", "t", path}, small);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "t\r\n" + line + "\r\n") << r.out.size() << " bytes";
    r = run_program({LUMSIFT_PATH, "/s", "y", fifo_fed("t\n" + line)}, small);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    r = run_program({LUMSIFT_PATH, "/s", "x", fifo_fed("t\n" + line)}, small);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == "t " + line + "\r\n") << r.out.size() << " bytes";
#endif
}

// A line from a pipe too long to keep in memory needs the temporary folder
// (TMPDIR): where that is missing or no folder, the run ends in the usage
// failure once the line outgrows memory, after the hits before it. Lines
// that fit in memory need no folder.
TEST_F(hostile_e2e_test, a_long_line_from_a_pipe_without_a_temporary_folder_fails) {
#ifdef MEMO_UNDER_WINE
    GTEST_SKIP() << "Wine's programs take their temporary folder from the prefix, not TMPDIR";
#else
    const std::string before = "# 1990/05/03 (Thu) --\r\n:dentist\r\n";
    const std::string hit = "# 1990/05/03  :dentist\r\n";
    const std::string long_line = std::string(3u << 20, 'x') + "\r\n\r\n";
    const std::string not_a_folder = file("plain", "x");
    for (const std::string& place : {dir + "/missing", not_a_folder}) {
        SCOPED_TRACE(place);
        run_options o;
        o.environment = {"TMPDIR=" + place};
        // A line of a record, and a title that does not match.
        auto r = run_program({LUMSIFT_PATH, "/s", "dentist", fifo_fed(before + ":" + long_line + before)}, o);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out == hit + finder_usage) << r.out.size() << " bytes";
        EXPECT_EQ(r.err, "");
        r = run_program({LUMSIFT_PATH, "/t", "1990", fifo_fed(before + "\r\n" + long_line + before)}, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out == before + "\r\n" + finder_usage) << r.out.size() << " bytes";
        r = run_program({LUMSIFT_PATH, "/s", "dentist", fifo_fed(before + ":" + std::string(1000, 'x') + "\r\n")}, o);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, hit);
    }
#endif
}

// A file big enough for several threads needs no more memory than one a
// byte smaller: where the threads cannot have theirs, one thread scans it.
TEST_F(hostile_e2e_test, big_files_within_a_small_address_space) {
#if defined(MEMO_UNDER_SANITIZER) || defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "address space limits do not combine with a sanitizer's shadow memory or an emulator";
#else
    std::string big = repeated(may_1990(), 8u << 20);
    run_options small;
    small.address_space_limit = 4500u << 10;  // the programs run in about 3.5 MiB
    for (std::size_t size : {std::size_t{(8u << 20) - 1}, std::size_t{8u << 20}}) {
        SCOPED_TRACE(size);
        std::string text = big.substr(0, size);
        auto r = run_program({LUMSIFT_PATH, "/s", "05/03", file("memo" + std::to_string(size), text)}, small);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.out == test_support::scan_model(scan_mode::string, "05/03", text)) << r.out.size() << " bytes";
    }
#endif
}

#if !defined(MEMO_UNDER_SANITIZER) && !defined(MEMO_UNDER_EMULATOR)
// Runs `/s pattern` on `path` under each limit: every one either gives the
// whole output or fails before anything is written, and a bigger one never
// fails where a smaller one worked. Returns the lowest that worked, or 0.
std::size_t lowest_whole_run(const std::string& path, const std::string& pattern, const std::string& expected,
                             std::vector<std::size_t> limits) {
    std::sort(limits.begin(), limits.end());
    std::size_t lowest_that_works = 0;
    for (std::size_t kib : limits) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        run_options limited;
        limited.address_space_limit = kib << 10;
        auto r = run_program({LUMSIFT_PATH, "/s", pattern, path}, limited);
        if (r.status == 127 && r.out.empty()) continue;  // the loader could not map the program
        EXPECT_EQ(r.err, "");
        if (r.status == 0 && r.out == expected) {
            if (lowest_that_works == 0) lowest_that_works = kib;
            continue;
        }
        EXPECT_EQ(lowest_that_works, 0u) << "failed above " << lowest_that_works << " KiB";
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, finder_usage) << r.out.size() << " bytes";
    }
    return lowest_that_works;
}
#endif

// Any address space either runs the whole scan or fails before anything
// is written, and a bigger one never fails where a smaller one worked: the
// threads get all their memory before the first of them starts, or the
// file goes to one thread. Too little for the command line is the usage
// failure too, not an abort. (A limit too small for the loader runs nothing.)
TEST_F(hostile_e2e_test, every_address_space_runs_it_whole_or_not_at_all) {
#if defined(MEMO_UNDER_SANITIZER) || defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "address space limits do not combine with a sanitizer's shadow memory or an emulator";
#else
    std::string text = repeated(may_1990(), 16u << 20);
    std::string path = file("memo", text), expected = test_support::scan_model(scan_mode::string, "05/0", text);
    std::vector<std::size_t> limits = {2650, 2700, 2725, 2750, 15798, 24000, 32200, 34600, 37000};
    for (std::size_t kib = 2800; kib <= 40000; kib += 1300) limits.push_back(kib);
    EXPECT_NE(lowest_whole_run(path, "05/0", expected, limits), 0u);
#endif
}

// A hit on a line longer than a block prints the line read again: the room
// for that is made with the rest, so a run short of it has printed nothing
// of the hits before. The file is big enough for threads; the steps are
// finer than the few limits where the threads' first memory fits and
// nothing more (they lie where the thread count changes, so a machine of
// two cores may have none).
TEST_F(hostile_e2e_test, a_line_read_again_runs_whole_or_not_at_all) {
#if defined(MEMO_UNDER_SANITIZER) || defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "address space limits do not combine with a sanitizer's shadow memory or an emulator";
#else
    std::string text = repeated(may_1990(), 9u << 20) + "1990/06/01 (Fri)\r\n" + std::string(600000, 'y') + "05/0\r\n";
    std::string path = file("memo", text), expected = test_support::scan_model(scan_mode::string, "05/0", text);
    std::vector<std::size_t> limits;
    for (std::size_t kib = 4000; kib <= 40000; kib += 64) limits.push_back(kib);
    EXPECT_NE(lowest_whole_run(path, "05/0", expected, limits), 0u);
#endif
}

// Helper threads get the stack size the limit gives: a small one is enough
// for every path, the parallel one of a big file among them. (At 16 KiB the
// kernel's random stack offset alone kills about one start in a hundred,
// /bin/true's too, before a program runs; 24 KiB leaves no such chance.)
TEST_F(hostile_e2e_test, a_small_stack_gives_the_whole_output) {
#if defined(MEMO_UNDER_SANITIZER) || defined(MEMO_UNDER_EMULATOR)
    GTEST_SKIP() << "the sanitizers and an emulator need stacks of their own";
#else
    const std::string& month = may_1990();
    run_options small;
    small.stack_limit = 24u << 10;
    for (std::size_t size : {month.size(), std::size_t{16u << 20}}) {
        SCOPED_TRACE(size);
        std::string text = repeated(month, size);
        std::string path = file("memo" + std::to_string(size), text);
        for (const char* pattern : {":", "05/03"}) {
            auto r = run_program({LUMSIFT_PATH, "/s", pattern, path}, small);
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.out == test_support::scan_model(scan_mode::string, pattern, text)) << r.out.size();
        }
    }
#endif
}

TEST_F(hostile_e2e_test, unreadable_files_are_usage_failures) {
    std::string unreadable = file("unreadable", "x\n");
    ::chmod(unreadable.c_str(), 0);
    bool root = ::geteuid() == 0;  // root reads it all the same
    struct {
        const char* name;
        std::string path;
    } cases[] = {{"directory", dir}, {"missing", dir + "/missing"}, {"empty_name", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = run_program({LUMSIFT_PATH, "/t", "", c.path});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, finder_usage);
        EXPECT_EQ(r.err, "");
    }
    auto r = run_program({LUMSIFT_PATH, "/t", "", unreadable});
    EXPECT_EQ(r.status, root ? 0 : 1);
    EXPECT_EQ(r.out, root ? "x\r\n" : finder_usage);
}

}  // namespace
