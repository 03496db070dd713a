// Waiting for something another thread or process does.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// True as soon as `condition` holds, false when it still does not after
// `patience`; looks every few milliseconds.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds patience = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace test_support
