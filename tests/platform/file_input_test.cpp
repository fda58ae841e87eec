// The system's own file input: reads by offset from several threads at once,
// beside the reading in order, as the parallel scan does them.
#include "platform/file_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#endif

#include "tests/support/capture.h"
#include "tests/support/temp_dir.h"

namespace {

std::string random_bytes(std::size_t size, std::mt19937& rng) {
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

TEST(file_input_test, reads_by_offset_from_threads_leave_the_reading_in_order_alone) {
    std::mt19937 rng(18);
    const std::string text = random_bytes(3u << 20, rng);
    test_support::temp_dir folder;
    auto path = std::filesystem::path(folder.path()) / "file-input.bin";
    std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    platform::input_file file = platform::open_for_reading(path.native());
    ASSERT_GE(file.handle, 0);
    ASSERT_TRUE(file.regular);
    ASSERT_EQ(file.size, text.size());

    std::string first(1000, '\0');
    ASSERT_EQ(platform::read_file(&file, first.data(), first.size()), 1000);
    EXPECT_EQ(first, text.substr(0, 1000));

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 own(t);
            std::string into(70000, '\0');
            for (int i = 0; i < 200; ++i) {
                std::size_t at = own() % text.size(), want = 1 + own() % into.size();
                std::ptrdiff_t got = platform::read_file_at(&file, at, into.data(), want);
                std::size_t expected = std::min(want, text.size() - at);
                if (got != static_cast<std::ptrdiff_t>(expected) || into.compare(0, expected, text, at, expected) != 0)
                    ++wrong[t];
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));

    char past_the_end[16];
    EXPECT_EQ(platform::read_file_at(&file, text.size(), past_the_end, sizeof past_the_end), 0);
    EXPECT_EQ(platform::read_file_at(&file, text.size() + 5, past_the_end, sizeof past_the_end), 0);

    // The reading in order goes on just past its first 1000 bytes, to the end.
    std::string rest;
    std::string piece(1u << 20, '\0');
    for (std::ptrdiff_t got; (got = platform::read_file(&file, piece.data(), piece.size())) > 0;)
        rest.append(piece, 0, static_cast<std::size_t>(got));
    EXPECT_TRUE(rest == text.substr(1000));
    platform::close_file(file);  // an open file could not be removed on Windows
}

#ifdef _WIN32
// Editors, backup and sync tools hold a file open with delete access, and
// share all of it: the file can still be searched.
TEST(file_input_test, a_file_held_open_for_delete_opens) {
    test_support::temp_dir folder;
    auto path = std::filesystem::path(folder.path()) / "held.txt";
    std::ofstream(path, std::ios::binary) << "held";
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    platform::input_file file = platform::open_for_reading(path.native());
    EXPECT_GE(file.handle, 0);
    char into[8];
    if (file.handle >= 0) {
        EXPECT_EQ(platform::read_file(&file, into, sizeof into), 4);
        platform::close_file(file);
    }
    CloseHandle(held);
    EXPECT_TRUE(std::filesystem::remove(path));
}
#endif

}  // namespace
