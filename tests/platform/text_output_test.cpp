// The text output's end: everything drained before the close, and a close
// that fails is a failed write, as one that cannot write is.
#include "platform/text_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the fake close saw, and what it answers.
struct close_record {
    bool answer = true;
    int calls = 0;
    std::string drained_before;
};
close_record closing;
std::string drained;

bool fake_close() {
    ++closing.calls;
    closing.drained_before = drained;
    return closing.answer;
}

bool take_all(void*, const char* bytes, std::size_t size) {
    drained.append(bytes, size);
    return true;
}

bool take_none(void*, const char*, std::size_t) { return false; }

TEST(text_output_test, flush_and_close_reports_every_way_the_bytes_can_be_lost) {
    struct {
        const char* name;
        platform::drain_fn drain;
        bool close_answer;
        bool written;
        int close_calls;
    } cases[] = {
        {"written_and_closed", take_all, true, true, 1},
        {"close_fails", take_all, false, false, 1},
        {"write_fails", take_none, true, false, 0},
    };
    const std::string text(3 * platform::output_buffer_size / 2, 'x');  // one drain on the way, one at the end
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = std::make_unique<platform::text_output>();
        out->drain = c.drain;
        drained.clear();
        closing = {c.close_answer, 0, ""};
        platform::put_bytes(*out, text);
        EXPECT_EQ(platform::flush_and_close(*out, fake_close), c.written);
        EXPECT_EQ(closing.calls, c.close_calls);
        if (c.close_calls > 0) {
            EXPECT_TRUE(closing.drained_before == text) << "closed before every byte was drained";
        }
        EXPECT_EQ(out->failed, !c.written);
        EXPECT_EQ(platform::flush(*out), c.written);  // the failure stays
    }
}

}  // namespace
