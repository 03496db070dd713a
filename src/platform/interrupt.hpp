// Ctrl+C as an interrupt on the main thread.
//
// The handler only records that Ctrl+C arrived; the main thread raises
// errors::Interrupted at its next check or wakes from its wait at once. A
// second Ctrl+C that arrives while the first is still pending (the main thread
// is held up in a call that does not return) is not handled: the system's
// default action for an interrupt ends the process at once.
#pragma once

#include <chrono>

namespace platform {

// Installs the Ctrl+C handler (a console control handler on Windows, a SIGINT
// handler elsewhere). Call once, on the main thread, before anything else.
void install_interrupt_handler();

// Throws errors::Interrupted when Ctrl+C arrived since the last raise, and
// clears the record of it.
void raise_if_interrupted();

// True when Ctrl+C arrived since the last raise; the record stays. For a
// thread that watches on the main thread's behalf.
bool interrupt_pending() noexcept;

// Records Ctrl+C again, as though it had just arrived: for a caller that took
// the interrupt error where it may not end the program, so that the next
// check raises it. A further Ctrl+C then ends the process at once.
void keep_interrupt_pending() noexcept;

// Waits `duration`, or less when Ctrl+C arrives: then throws
// errors::Interrupted. Also throws when Ctrl+C arrived before the call.
void interruptible_wait(std::chrono::nanoseconds duration);

}  // namespace platform
