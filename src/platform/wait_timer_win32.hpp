// The due time of an interruptible wait on a Windows waitable timer.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// `duration` as SetWaitableTimer takes a time relative to now: negative, in
// units of 100 nanoseconds.
std::int64_t relative_due_time(std::chrono::nanoseconds duration);

}  // namespace platform
