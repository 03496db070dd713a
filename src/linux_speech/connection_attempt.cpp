#include "linux_speech/connection_attempt.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/interrupt.hpp"

namespace linux_speech {
namespace {

using Clock = std::chrono::steady_clock;

// How often the waiting caller looks for Ctrl+C: the signal may land on any
// thread, and then nothing wakes the wait.
constexpr std::chrono::milliseconds kInterruptCheck{20};

// Shared by the caller and the opening thread; whichever goes last frees it.
struct Attempt {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<OpeningOutcome> outcome;
    std::optional<Clock::time_point> listening_since;
    bool given_up = false;
};

OpeningOutcome run(const Opening& open, const std::function<void()>& server_listens) {
    try {
        return open(server_listens);
    } catch (const std::exception& error) {
        return {nullptr, error.what()};
    } catch (...) {
        return {nullptr, "opening the connection failed"};
    }
}

void open_and_hand_over(const std::shared_ptr<Attempt>& attempt, const Opening& open,
                        const Closing& close) {
    OpeningOutcome outcome = run(open, [&attempt] {
        std::lock_guard lock(attempt->mutex);
        if (!attempt->listening_since) attempt->listening_since = Clock::now();
        attempt->changed.notify_one();
    });
    {
        std::lock_guard lock(attempt->mutex);
        if (!attempt->given_up) {
            attempt->outcome = std::move(outcome);
            attempt->changed.notify_one();
            return;
        }
    }
    if (outcome.connection != nullptr) close(outcome.connection);
}

}  // namespace

std::variant<OpeningOutcome, GivenUp> open_within(Patience patience, Opening open, Closing close) {
    const auto start_deadline = Clock::now() + patience.start;
    auto attempt = std::make_shared<Attempt>();
    try {
        std::thread(open_and_hand_over, attempt, std::move(open), std::move(close)).detach();
    } catch (const std::system_error& error) {
        return OpeningOutcome{nullptr, std::string("cannot start the connection: ") + error.what()};
    }
    std::unique_lock lock(attempt->mutex);
    for (;;) {
        if (attempt->outcome) return std::move(*attempt->outcome);
        try {
            platform::raise_if_interrupted();
        } catch (...) {
            attempt->given_up = true;
            throw;
        }
        const bool listening = attempt->listening_since.has_value();
        const auto deadline =
            listening ? std::min(start_deadline, *attempt->listening_since + patience.answer)
                      : start_deadline;
        const auto now = Clock::now();
        if (now >= deadline) {
            attempt->given_up = true;
            return GivenUp{listening};
        }
        attempt->changed.wait_for(lock, std::min<Clock::duration>(deadline - now, kInterruptCheck));
    }
}

}  // namespace linux_speech
