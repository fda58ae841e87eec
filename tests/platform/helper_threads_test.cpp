// Helper threads run at once, each on a stack as deep as the system's own,
// may start one another, and are all joined before the work goes on.
#include "platform/helper_threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Every thread of a test waits here until all have come, so a wrapper that
// ran them one after another would time out instead of passing.
struct meeting_point {
    std::mutex lock;
    std::condition_variable all_came;
    std::size_t expected = 0, came = 0;
    bool everyone_met = true;  // no one gave up waiting

    void arrive() {
        std::unique_lock held(lock);
        ++came;
        all_came.notify_all();
        // After one has given up, the rest do not wait again.
        if (!all_came.wait_for(held, std::chrono::seconds(10), [&] { return came == expected || !everyone_met; })) {
            everyone_met = false;
            all_came.notify_all();
        }
    }
};

struct crew_of_test;

struct start_of_slot {
    crew_of_test* crew;
    std::size_t slot;
};

struct crew_of_test {
    platform::helper_threads threads;
    meeting_point meeting;
    std::vector<start_of_slot> starts;
    std::vector<unsigned char> ran;  // by slot, each written by its own thread only
    std::size_t first = 0;           // slots [first, count) are started by slot 0
};

// Uses half a MiB of its stack, which a stack too small for the scan could not give.
void deep(void* context) {
    auto& start = *static_cast<start_of_slot*>(context);
    volatile char room[512 << 10];
    std::memset(const_cast<char*>(room), static_cast<int>(start.slot), sizeof room);
    crew_of_test& crew = *start.crew;
    if (start.slot == 0)
        for (std::size_t i = crew.first; i < crew.ran.size(); ++i)
            if (!crew.threads.start(i, deep, &crew.starts[i])) return;
    crew.meeting.arrive();
    crew.ran[start.slot] = room[sizeof room - 1] == static_cast<char>(start.slot) ? 1 : 2;
}

TEST(helper_threads_test, run_at_once_and_are_joined_whoever_started_them) {
    struct shape {
        std::size_t count, started_by_the_first;
    };
    for (shape each : {shape{1, 0}, shape{3, 0}, shape{8, 0}, shape{8, 6}, shape{2, 1}}) {
        SCOPED_TRACE(testing::Message() << each.count << " threads, " << each.started_by_the_first << " by the first");
        crew_of_test crew;
        crew.ran.assign(each.count, 0);
        crew.first = each.count - each.started_by_the_first;
        crew.meeting.expected = each.count;
        for (std::size_t i = 0; i < each.count; ++i) crew.starts.push_back({&crew, i});
        ASSERT_TRUE(crew.threads.make(each.count));
        for (std::size_t i = 0; i < crew.first; ++i) ASSERT_TRUE(crew.threads.start(i, deep, &crew.starts[i]));
        crew.threads.join_all();
        EXPECT_TRUE(crew.meeting.everyone_met);
        EXPECT_EQ(crew.ran, std::vector<unsigned char>(each.count, 1));
    }
}

void mark(void* context) { *static_cast<bool*>(context) = true; }

TEST(helper_threads_test, the_end_of_their_owner_joins_them) {
    bool ran = false;
    {
        platform::helper_threads threads;
        ASSERT_TRUE(threads.make(1));
        ASSERT_TRUE(threads.start(0, mark, &ran));
    }
    EXPECT_TRUE(ran);
}

}  // namespace
