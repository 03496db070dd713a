// The deadline of an interruptible wait on the monotonic clock.
#pragma once

#include <time.h>

#include <chrono>

namespace platform {

// `start` moved on by `duration` (not negative), in the form
// clock_nanosleep takes: nanoseconds below one second.
timespec deadline_after(const timespec& start, std::chrono::nanoseconds duration);

}  // namespace platform
