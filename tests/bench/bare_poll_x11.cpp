// The least a pointer poll every 50 ms can cost on X11: one wait to an
// absolute deadline on the monotonic clock and one pointer query a cycle,
// printing each position that differs from the last one printed. It is the
// yardstick the announcer is measured against; Ctrl+C ends it.
#include <X11/Xlib.h>
#include <time.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("bare_poll: cannot open the X display\n", stderr);
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    constexpr long kPeriodNs = 50'000'000;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    bool printed = false;
    int last_x = 0;
    int last_y = 0;
    for (;;) {
        deadline.tv_nsec += kPeriodNs;
        if (deadline.tv_nsec >= 1'000'000'000) {
            deadline.tv_nsec -= 1'000'000'000;
            ++deadline.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        Window root_return = 0;
        Window child_return = 0;
        int x = 0;
        int y = 0;
        int window_x = 0;
        int window_y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display, root, &root_return, &child_return, &x, &y, &window_x, &window_y,
                           &mask))
            continue;
        if (printed && x == last_x && y == last_y) continue;
        std::printf("%d, %d\n", x, y);
        std::fflush(stdout);
        printed = true;
        last_x = x;
        last_y = y;
    }
}
