#include <windows.h>

#include <atomic>
#include <string>

#include "errors/error_kinds.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/interrupt.hpp"
#include "platform/wait_timer_win32.hpp"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {
namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
HANDLE g_interrupt_event = nullptr;

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI on_console_event(DWORD event) {
    if (event != CTRL_C_EVENT) return FALSE;
    // A second Ctrl+C while the first is still pending (a call that does not
    // return holds it up) gets the system's default action for an interrupt,
    // taken here because Wine's default handler ends the process with code 0,
    // which would report the interrupted run as a success.
    if (g_interrupted.exchange(true)) ::ExitProcess(STATUS_CONTROL_C_EXIT);
    ::SetEvent(g_interrupt_event);
    return TRUE;
}

HANDLE wait_timer() {
    // A high-resolution timer keeps the wait close to what was asked for;
    // older systems fall back to the ordinary one.
    static HANDLE timer = [] {
        HANDLE t = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            TIMER_ALL_ACCESS);
        if (t == nullptr) t = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        return t;
    }();
    return timer;
}

}  // namespace

std::int64_t relative_due_time(std::chrono::nanoseconds duration) {
    return -static_cast<std::int64_t>(duration.count() / 100);
}

void install_interrupt_handler() {
    g_interrupt_event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_interrupt_event == nullptr || !::SetConsoleCtrlHandler(on_console_event, TRUE))
        throw errors::OSError("cannot install the Ctrl+C handler: " +
                              platform::windows_error_text(::GetLastError()));
}

void raise_if_interrupted() {
    if (g_interrupted.exchange(false)) throw errors::Interrupted{};
}

bool interrupt_pending() noexcept { return g_interrupted.load(); }

void keep_interrupt_pending() noexcept {
    g_interrupted.store(true);
    // A wait that begins later wakes at once, as for Ctrl+C itself.
    if (g_interrupt_event != nullptr) ::SetEvent(g_interrupt_event);
}

void interruptible_wait(std::chrono::nanoseconds duration) {
    raise_if_interrupted();
    HANDLE timer = wait_timer();
    LARGE_INTEGER due{};
    due.QuadPart = relative_due_time(duration);
    if (timer != nullptr && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        HANDLE handles[2] = {timer, g_interrupt_event};
        const DWORD count = g_interrupt_event != nullptr ? 2 : 1;
        ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
    } else {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
        if (g_interrupt_event != nullptr)
            ::WaitForSingleObject(g_interrupt_event, static_cast<DWORD>(ms));
        else
            ::Sleep(static_cast<DWORD>(ms));
    }
    raise_if_interrupted();
}

}  // namespace platform
