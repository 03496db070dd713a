// The least a pointer poll every 50 ms can cost on Windows: one wait on a
// waitable timer set to an absolute deadline and one pointer query a cycle,
// printing each position that differs from the last one printed. It is the
// yardstick the announcer is measured against; Ctrl+C ends it.
#include <windows.h>

#include <cstdio>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int main() {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer == nullptr) timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    if (timer == nullptr) {
        std::fputs("bare_poll: cannot create a waitable timer\n", stderr);
        return 1;
    }
    constexpr LONGLONG kPeriod = 50 * 10'000;  // in the timer's 100 ns units
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    LARGE_INTEGER deadline{};
    deadline.LowPart = now.dwLowDateTime;
    deadline.HighPart = static_cast<LONG>(now.dwHighDateTime);
    bool printed = false;
    POINT last{};
    for (;;) {
        deadline.QuadPart += kPeriod;
        if (!SetWaitableTimer(timer, &deadline, 0, nullptr, nullptr, FALSE)) {
            std::fputs("bare_poll: cannot set the waitable timer\n", stderr);
            return 1;
        }
        WaitForSingleObject(timer, INFINITE);
        POINT point{};
        if (!GetCursorPos(&point)) continue;
        if (printed && point.x == last.x && point.y == last.y) continue;
        std::printf("%ld, %ld\n", point.x, point.y);
        std::fflush(stdout);
        printed = true;
        last = point;
    }
}
