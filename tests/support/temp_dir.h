// A test's own folder: made fresh and empty under the temporary area (TMPDIR,
// or the system's), and removed with everything in it when the test ends,
// whether it passed or failed. A test run leaves the temporary area as it was.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace test_support {

class temp_dir {
public:
    temp_dir() {
        // Test processes run side by side: a name taken by another is skipped.
        static std::mt19937_64 names(
            std::random_device{}() ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / ("memo_test_" + std::to_string(names()));
            if (std::filesystem::create_directory(candidate)) {
                std::filesystem::permissions(candidate, std::filesystem::perms::owner_all);
                path_ = candidate.string();
                return;
            }
        }
        throw std::runtime_error("no fresh folder under " + base.string());
    }
    ~temp_dir() {
        std::error_code ignored;  // a destructor must not throw; what cannot go stays
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace test_support
