// The temporary file for a line from a pipe: what is written comes back, it
// leaves nothing in its folder, and a folder that is missing or no folder
// at all refuses it. Each case puts the folder's variable back as it was.
#include "platform/temp_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

#ifdef _WIN32
const char* const folder_variables[] = {"TMP", "TEMP"};
#else
const char* const folder_variables[] = {"TMPDIR"};
#endif

void set_variable(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
#endif
}

// The temporary folder is `folder` while it lives.
class temp_folder_is {
public:
    explicit temp_folder_is(const std::string& folder) {
        for (std::size_t i = 0; i < std::size(folder_variables); ++i) {
            if (const char* was = std::getenv(folder_variables[i])) saved_[i] = was;
            set_variable(folder_variables[i], folder);
        }
    }
    ~temp_folder_is() {
        for (std::size_t i = 0; i < std::size(folder_variables); ++i) set_variable(folder_variables[i], saved_[i]);
    }
    temp_folder_is(const temp_folder_is&) = delete;
    temp_folder_is& operator=(const temp_folder_is&) = delete;

private:
    std::optional<std::string> saved_[std::size(folder_variables)];
};

TEST(temp_file_test, bytes_written_come_back_and_leave_no_name_behind) {
    test_support::temp_dir folder;
    temp_folder_is in(folder.path());
    {
        platform::temp_file file;
        ASSERT_TRUE(file.open());
        std::string bytes(200000, 'a');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
        ASSERT_TRUE(file.write_at(0, bytes.data(), 150000));
        ASSERT_TRUE(file.write_at(150000, bytes.data() + 150000, bytes.size() - 150000));
        std::string back(bytes.size(), '\0');
        std::size_t have = 0;
        while (have < back.size()) {
            std::ptrdiff_t got = platform::read_temp_file_at(&file, have, back.data() + have, back.size() - have);
            ASSERT_GT(got, 0);
            have += static_cast<std::size_t>(got);
        }
        EXPECT_TRUE(back == bytes);
        char past;
        EXPECT_EQ(file.read_at(bytes.size(), &past, 1), 0);
#ifndef _WIN32
        // Unnamed from the start, or unlinked at once; Windows deletes it on close.
        EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
#endif
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(temp_file_test, a_missing_folder_or_a_file_in_its_place_refuses_it) {
    test_support::temp_dir folder;
    const std::string not_a_folder = folder.path() + "/file";
    std::ofstream(not_a_folder) << "x";
    for (const std::string& place : {folder.path() + "/missing", not_a_folder}) {
        SCOPED_TRACE(place);
        temp_folder_is in(place);
        platform::temp_file file;
        EXPECT_FALSE(file.open());
        EXPECT_FALSE(file.is_open());
    }
}

}  // namespace
