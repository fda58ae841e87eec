#include "finder/scan/line_buffer.h"

#include <cstring>
#include <new>
#include <optional>

#include "finder/scan/last_line_feed.h"
#include "memo_text/reading_rules.h"

namespace finder {

namespace {

// Just past the last line feed in [from, end), if there is one; where the
// complete lines end without one, each caller knows.
std::optional<std::size_t> after_last_line_feed(const char* base, std::size_t from, std::size_t end) {
    const char* lf = find_last_line_feed(base + from, base + end);
    if (lf == nullptr) return std::nullopt;
    return static_cast<std::size_t>(lf - base) + 1;
}

constexpr std::size_t page = 4096;
constexpr std::align_val_t page_alignment{page};

}  // namespace

void page_aligned_delete::operator()(char* p) const { ::operator delete[](p, page_alignment); }

// Allocation failure is a value, not an exception: it ends the run through
// the usage failure, not a crash. One page more than asked leaves room to
// put an unfinished line before a page boundary.
bool make_line_buffer(line_buffer& b, std::size_t capacity) {
    b.storage.reset(static_cast<char*>(::operator new[](capacity + page, page_alignment, std::nothrow)));
    b.bytes = b.storage.get();
    b.capacity = b.bytes != nullptr ? capacity : 0;
    return b.bytes != nullptr;
}

void reset_line_buffer(line_buffer& b) {
    b.bytes = b.storage.get();
    b.lines_end = b.fresh = b.filled = 0;
    b.offset = 0;
    b.at_end = false;
}

fill_result fill(line_buffer& b, text_source source) {
    std::ptrdiff_t got = source.read(source.context, b.bytes + b.filled, b.capacity - b.filled - 1);
    if (got < 0) return fill_result::read_error;
    b.fresh = b.filled;
    b.filled += static_cast<std::size_t>(got);
    b.at_end = got == 0;
    // The unfinished line before the fresh bytes holds no line feed.
    b.lines_end = after_last_line_feed(b.bytes, b.fresh, b.filled).value_or(0);
    return fill_result::filled;
}

bool tail_too_long(const line_buffer& b) { return b.filled - b.lines_end >= b.capacity / 4 * 3; }

bool tail_ends_text(const line_buffer& b) {
    std::size_t from = std::max(b.lines_end, b.fresh);
    return std::memchr(b.bytes + from, memo_text::ctrl_z, b.filled - from) != nullptr;
}

std::size_t clean_from(line_buffer& b, std::size_t dirty) {
    char* base = b.bytes;
    if (const void* stop = std::memchr(base + dirty, memo_text::ctrl_z, b.filled - dirty)) {
        b.filled = static_cast<std::size_t>(static_cast<const char*>(stop) - base);
        b.at_end = true;
    }
    b.lines_end = after_last_line_feed(base, dirty, b.filled).value_or(dirty);
    if (b.at_end) {
        // The unfinished last line, CRs dropped, reads like any other; one
        // that was only CRs is no line at all.
        char* end = memo_text::drop_lone_carriage_returns(base + b.lines_end, base + b.filled);
        if (end > base + b.lines_end) *end++ = memo_text::line_feed;
        b.lines_end = b.filled = static_cast<std::size_t>(end - base);
    }
    char* clean_end = memo_text::drop_lone_carriage_returns(base + dirty, base + b.lines_end);
    return static_cast<std::size_t>(clean_end - base);
}

void carry_tail(line_buffer& b) {
    b.filled -= b.lines_end;
    // The tail ends on a page boundary, where the next read begins.
    char* moved = b.storage.get() + (page - b.filled % page) % page;
    std::memmove(moved, b.bytes + b.lines_end, b.filled);
    b.bytes = moved;
    b.offset += b.lines_end;
    b.lines_end = b.fresh = 0;
}

void drop_front(line_buffer& b, std::size_t size) {
    b.lines_end = size;
    carry_tail(b);
    b.lines_end = after_last_line_feed(b.bytes, 0, b.filled).value_or(0);
}

}  // namespace finder
