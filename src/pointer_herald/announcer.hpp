// The announcer: start-up, the polling loop and the orderly stop.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "platform/interrupt.hpp"
#include "platform/pointer_reader.hpp"
#include "vox_relay/outputs/base.hpp"

namespace pointer_herald {

using PointerSource = std::function<std::optional<platform::PointerPosition>()>;
// Waits the time given; Ctrl+C ends it with errors::Interrupted.
using Wait = std::function<void(std::chrono::nanoseconds)>;

// The polling loop: every 0.05 seconds reads the pointer and speaks each new
// position, interrupting the previous one. Each cycle waits first, through
// `wait`, then reads. Ends at Ctrl+C with "Terminating." on standard output
// and returns 0; every other error leaves it.
int run_polling_loop(vox_relay::outputs::Output& speech, const PointerSource& read_pointer,
                     const Wait& wait = platform::interruptible_wait);

// Runs the announcer until Ctrl+C. Returns the process's exit status: 0 after
// Ctrl+C in the polling loop. Every other error, Ctrl+C during start-up
// included, leaves this function.
int run_announcer();

}  // namespace pointer_herald
