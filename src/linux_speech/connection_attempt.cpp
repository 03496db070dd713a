#include "linux_speech/connection_attempt.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/interrupt.hpp"

namespace linux_speech {
namespace {

// How often the waiting caller looks for Ctrl+C: the signal may land on any
// thread, and then nothing wakes the wait.
constexpr std::chrono::milliseconds kInterruptCheck{20};

// Shared by the caller and the opening thread; whichever goes last frees it.
struct Attempt {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<OpeningOutcome> outcome;
    bool given_up = false;
};

OpeningOutcome run(const Opening& open) {
    try {
        return open();
    } catch (const std::exception& error) {
        return {nullptr, error.what()};
    } catch (...) {
        return {nullptr, "opening the connection failed"};
    }
}

void open_and_hand_over(const std::shared_ptr<Attempt>& attempt, const Opening& open,
                        const Closing& close) {
    OpeningOutcome outcome = run(open);
    {
        std::lock_guard lock(attempt->mutex);
        if (!attempt->given_up) {
            attempt->outcome = std::move(outcome);
            attempt->ended.notify_one();
            return;
        }
    }
    if (outcome.connection != nullptr) close(outcome.connection);
}

}  // namespace

std::optional<OpeningOutcome> open_within(std::chrono::milliseconds patience, Opening open,
                                          Closing close) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread(open_and_hand_over, attempt, std::move(open), std::move(close)).detach();
    } catch (const std::system_error& error) {
        return OpeningOutcome{nullptr, std::string("cannot start the connection: ") + error.what()};
    }
    std::unique_lock lock(attempt->mutex);
    for (;;) {
        if (attempt->outcome) return std::move(*attempt->outcome);
        const auto left = deadline - std::chrono::steady_clock::now();
        try {
            platform::raise_if_interrupted();
        } catch (...) {
            attempt->given_up = true;
            throw;
        }
        if (left <= std::chrono::steady_clock::duration::zero()) {
            attempt->given_up = true;
            return std::nullopt;
        }
        attempt->ended.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(left, kInterruptCheck));
    }
}

}  // namespace linux_speech
