// A text source in memory for the tests of the scan's parts: each read
// returns the next of `reads` (as much of it as fits), then nothing; a
// positioned read reads `file`, the file as it stands now, which may be
// shorter than what the reads brought (it shrank), and fails with `broken`.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "finder/scan/scan_types.h"

namespace test_support {

struct memory_source {
    std::vector<std::string> reads = {};
    std::string file = {};
    bool broken = false;
    std::size_t next = 0, taken = 0;  // the read, and how much of it has been read

    static std::ptrdiff_t read(void* context, char* into, std::size_t capacity) {
        auto& self = *static_cast<memory_source*>(context);
        if (self.next == self.reads.size()) return 0;
        const std::string& piece = self.reads[self.next];
        std::size_t n = std::min(capacity, piece.size() - self.taken);
        std::memcpy(into, piece.data() + self.taken, n);
        self.taken += n;
        if (self.taken == piece.size()) {
            ++self.next;
            self.taken = 0;
        }
        return static_cast<std::ptrdiff_t>(n);
    }

    static std::ptrdiff_t read_at(void* context, std::uint64_t offset, char* into, std::size_t capacity) {
        auto& self = *static_cast<memory_source*>(context);
        if (self.broken) return -1;
        if (offset >= self.file.size()) return 0;
        std::size_t n = std::min<std::size_t>(capacity, self.file.size() - offset);
        std::memcpy(into, self.file.data() + offset, n);
        return static_cast<std::ptrdiff_t>(n);
    }

    // Reads only, as from a pipe.
    finder::text_source pipe() { return {read, this}; }
    finder::text_source seekable() { return {read, this, read_at, file.size()}; }
};

}  // namespace test_support
