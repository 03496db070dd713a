// The due time of an interruptible wait, as SetWaitableTimer takes a time
// relative to now: negative, in units of 100 nanoseconds.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/wait_timer_win32.hpp"

namespace {

using namespace std::chrono_literals;

TEST(WaitTimer, ARelativeDueTimeInHundredsOfNanoseconds) {
    EXPECT_EQ(platform::relative_due_time(50ms), -500'000);
    EXPECT_EQ(platform::relative_due_time(1s), -10'000'000);
    EXPECT_EQ(platform::relative_due_time(300ns), -3);
}

}  // namespace
