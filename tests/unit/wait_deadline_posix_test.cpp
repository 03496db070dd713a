// The deadline of an interruptible wait: the start moved on by the wait, with
// the nanoseconds carried into the seconds as clock_nanosleep requires
// (tv_nsec from 0 to 999,999,999).
#include <gtest/gtest.h>

#include <chrono>

#include "platform/wait_deadline_posix.hpp"

namespace {

using namespace std::chrono_literals;

TEST(WaitDeadline, TheStartMovedOnByTheWait) {
    const struct {
        timespec start;
        std::chrono::nanoseconds wait;
        timespec deadline;
    } cases[] = {
        {{100, 0}, 50ms, {100, 50'000'000}},    {{100, 900'000'000}, 50ms, {100, 950'000'000}},
        {{100, 950'000'000}, 50ms, {101, 0}},   {{100, 999'999'999}, 50ms, {101, 49'999'999}},
        {{100, 500'000'000}, 2500ms, {103, 0}}, {{100, 123}, 0ns, {100, 123}},
    };
    for (const auto& c : cases) {
        const timespec deadline = platform::deadline_after(c.start, c.wait);
        EXPECT_EQ(deadline.tv_sec, c.deadline.tv_sec) << c.start.tv_sec << "." << c.start.tv_nsec;
        EXPECT_EQ(deadline.tv_nsec, c.deadline.tv_nsec) << c.start.tv_sec << "." << c.start.tv_nsec;
    }
}

}  // namespace
