#include <signal.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "errors/error_kinds.hpp"
#include "platform/interrupt.hpp"
#include "platform/wait_deadline_posix.hpp"

namespace platform {
namespace {

// Written by the signal handler, on whichever thread the signal lands.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_sigint(int) {
    if (!g_interrupted.exchange(true)) return;
    // A second Ctrl+C while the first is still pending: a call that does not
    // return holds the first one up, so give the user the system's own
    // action. SIGINT is blocked while this handler runs; the raised one is
    // delivered, with the default action, as the handler returns.
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
}

}  // namespace

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_sigint;
    sigemptyset(&action.sa_mask);
    // Other system calls resume after the handler; the wait below never does.
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &action, nullptr) != 0)
        throw errors::OSError(std::string("cannot install the Ctrl+C handler: ") +
                              std::strerror(errno));
}

void raise_if_interrupted() {
    if (g_interrupted.exchange(false)) throw errors::Interrupted{};
}

bool interrupt_pending() noexcept { return g_interrupted.load(); }

void keep_interrupt_pending() noexcept { g_interrupted.store(true); }

timespec deadline_after(const timespec& start, std::chrono::nanoseconds duration) {
    timespec deadline = start;
    const auto total = start.tv_nsec + duration.count();
    deadline.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(total % 1'000'000'000);
    return deadline;
}

void interruptible_wait(std::chrono::nanoseconds duration) {
    raise_if_interrupted();
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec deadline = deadline_after(now, duration);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        raise_if_interrupted();
    }
    raise_if_interrupted();
}

}  // namespace platform
