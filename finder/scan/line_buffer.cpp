#include "finder/scan/line_buffer.h"

#include <cassert>
#include <cstring>
#include <new>
#include <optional>

#include "finder/search/pattern_search.h"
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

// The parts in order, inside the storage: byte 0 stands within its first page.
void check_parts([[maybe_unused]] const line_buffer& buffer) {
    assert(buffer.lines_end <= buffer.filled && buffer.filled <= buffer.capacity);
    assert(buffer.bytes == nullptr || static_cast<std::size_t>(buffer.bytes - buffer.storage.get()) < page);
}

}  // namespace

void page_aligned_delete::operator()(char* p) const { ::operator delete[](p, page_alignment); }

// Allocation failure is a value, not an exception: the caller scans with
// less, or the run ends through the usage failure, never a crash. One page
// more than asked leaves room to put an unfinished line before a page boundary.
bool make_line_buffer(line_buffer& buffer, std::size_t capacity) {
    buffer.storage.reset(static_cast<char*>(::operator new[](capacity + page, page_alignment, std::nothrow)));
    buffer.bytes = buffer.storage.get();
    buffer.capacity = buffer.bytes != nullptr ? capacity : 0;
    return buffer.bytes != nullptr;
}

void reset_line_buffer(line_buffer& buffer) {
    buffer.bytes = buffer.storage.get();
    buffer.lines_end = buffer.fresh = buffer.filled = 0;
    buffer.offset = 0;
    buffer.at_end = false;
    check_parts(buffer);
}

fill_result fill(line_buffer& buffer, text_source source) {
    std::ptrdiff_t got = source.read(source.context, buffer.bytes + buffer.filled, buffer.capacity - buffer.filled - 1);
    if (got < 0) return fill_result::read_error;
    buffer.fresh = buffer.filled;
    buffer.filled += static_cast<std::size_t>(got);
    buffer.at_end = got == 0;
    // The unfinished line before the fresh bytes holds no line feed.
    buffer.lines_end = after_last_line_feed(buffer.bytes, buffer.fresh, buffer.filled).value_or(0);
    check_parts(buffer);
    return fill_result::filled;
}

bool tail_too_long(const line_buffer& buffer) { return buffer.filled - buffer.lines_end >= buffer.capacity / 4 * 3; }

bool tail_ends_text(const line_buffer& buffer) {
    const char* from = buffer.bytes + std::max(buffer.lines_end, buffer.fresh);
    return memo_text::text_end(from, buffer.bytes + buffer.filled) != buffer.bytes + buffer.filled;
}

std::size_t clean_from(line_buffer& buffer, std::size_t dirty) {
    char* base = buffer.bytes;
    if (const char* stop = memo_text::text_end(base + dirty, base + buffer.filled); stop != base + buffer.filled) {
        buffer.filled = static_cast<std::size_t>(stop - base);
        buffer.at_end = true;
    }
    buffer.lines_end = after_last_line_feed(base, dirty, buffer.filled).value_or(dirty);
    if (buffer.at_end) {
        // The unfinished last line, CRs dropped, reads like any other; one
        // that was only CRs is no line at all.
        char* end = memo_text::drop_lone_carriage_returns(base + buffer.lines_end, base + buffer.filled);
        if (end > base + buffer.lines_end) *end++ = memo_text::line_feed;
        buffer.lines_end = buffer.filled = static_cast<std::size_t>(end - base);
    }
    char* clean_end = memo_text::drop_lone_carriage_returns(base + dirty, base + buffer.lines_end);
    check_parts(buffer);
    return static_cast<std::size_t>(clean_end - base);
}

void carry_tail(line_buffer& buffer) {
    buffer.filled -= buffer.lines_end;
    // The tail ends on a page boundary, where the next read begins.
    char* moved = buffer.storage.get() + (page - buffer.filled % page) % page;
    std::memmove(moved, buffer.bytes + buffer.lines_end, buffer.filled);
    buffer.bytes = moved;
    buffer.offset += buffer.lines_end;
    buffer.lines_end = buffer.fresh = 0;
    check_parts(buffer);
}

void drop_front(line_buffer& buffer, std::size_t size) {
    buffer.lines_end = size;
    carry_tail(buffer);
    buffer.lines_end = after_last_line_feed(buffer.bytes, 0, buffer.filled).value_or(0);
    check_parts(buffer);
}

void end_text(line_buffer& buffer) {
    buffer.lines_end = buffer.fresh = buffer.filled = 0;
    buffer.at_end = true;
    check_parts(buffer);
}

}  // namespace finder
