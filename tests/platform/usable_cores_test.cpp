// The thread count follows the cores this process may run on, not the
// machine's: narrowed to one core, it says one.
#include "platform/usable_cores.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

#if defined(__linux__)
TEST(usable_cores_test, follows_the_affinity) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(platform::usable_cores(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    unsigned narrowed = platform::usable_cores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(narrowed, 1u);
}
#else
TEST(usable_cores_test, at_least_one) { EXPECT_GE(platform::usable_cores(), 1u); }
#endif

}  // namespace
