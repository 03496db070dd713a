#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstring>

#include "errors/error_kinds.hpp"
#include "platform/interrupt.hpp"

namespace platform {
namespace {

volatile sig_atomic_t g_interrupted = 0;

extern "C" void on_sigint(int) { g_interrupted = 1; }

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
    if (g_interrupted) {
        g_interrupted = 0;
        throw errors::Interrupted{};
    }
}

void interruptible_wait(std::chrono::nanoseconds duration) {
    raise_if_interrupted();
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto total = deadline.tv_nsec + duration.count();
    deadline.tv_sec += static_cast<time_t>(total / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(total % 1'000'000'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        raise_if_interrupted();
    }
    raise_if_interrupted();
}

}  // namespace platform
