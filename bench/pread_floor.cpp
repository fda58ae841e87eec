// The read floor of a parallel scan: N threads read disjoint 1 MiB pieces of
// a file with pread, claimed in turn, and do nothing else with them.
//   pread_floor FILE THREADS
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t piece = 1u << 20;

bool read_pieces(int fd, std::uint64_t size, std::atomic<std::uint64_t>& next) {
    auto buffer = std::make_unique<char[]>(piece);
    for (std::uint64_t at; (at = next.fetch_add(piece)) < size;)
        for (std::uint64_t done = 0; done < piece && at + done < size;) {
            ssize_t got = pread(fd, buffer.get() + done, piece - done, static_cast<off_t>(at + done));
            if (got <= 0) return false;
            done += static_cast<std::uint64_t>(got);
        }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    unsigned threads = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    if (fd < 0 || fstat(fd, &st) != 0 || threads == 0) return 2;
    auto size = static_cast<std::uint64_t>(st.st_size);
    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i)
        helpers.emplace_back([&] {
            if (!read_pieces(fd, size, next)) ok = false;
        });
    bool mine = read_pieces(fd, size, next);
    for (std::thread& helper : helpers) helper.join();
    return mine && ok ? 0 : 1;
}
