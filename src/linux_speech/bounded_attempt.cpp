/*
 * The caller's side of a bounded attempt: the attempt's thread records when its server listens,
 * and the caller loops under the shared mutex, checking for finish, Ctrl+C and the deadline after
 * each wake or short timeout.
 */
#include "linux_speech/bounded_attempt.hpp"

#include <algorithm>

#include "platform/interrupt.hpp"

namespace linux_speech::detail {
namespace {

// How often the waiting caller looks for Ctrl+C: the signal may land on any
// thread, and then nothing wakes the wait.
constexpr std::chrono::milliseconds kInterruptCheck{20};

}  // namespace

void AttemptState::server_listens() {
    std::lock_guard lock(mutex);
    // Only the first report counts, so later calls never push the answer deadline back.
    if (!listening_since) listening_since = AttemptClock::now();
    changed.notify_one();
}

std::optional<GivenUp> wait_for_attempt(AttemptState& state, std::unique_lock<std::mutex>& lock,
                                        Patience patience, AttemptClock::time_point started) {
    const auto start_deadline = started + patience.start;
    for (;;) {
        if (state.finished) return std::nullopt;
        try {
            platform::raise_if_interrupted();
        } catch (...) {
            // Set under the lock before rethrowing, so that the attempt's thread hands its outcome
            // to discard rather than storing it.
            state.given_up = true;
            throw;
        }
        const bool listening = state.listening_since.has_value();
        const auto deadline =
            listening ? std::min(start_deadline, *state.listening_since + patience.answer)
                      : start_deadline;
        const auto now = AttemptClock::now();
        if (now >= deadline) {
            state.given_up = true;
            return GivenUp{listening};
        }
        state.changed.wait_for(lock,
                               std::min<AttemptClock::duration>(deadline - now, kInterruptCheck));
    }
}

}  // namespace linux_speech::detail
