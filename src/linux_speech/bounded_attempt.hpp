// A start-up step that may never end, run within a bounded time.
//
// Some steps wait on a server without a time limit: libspeechd's spd_open2
// waits for Speech Dispatcher's answers, and eSpeak NG's initialisation for
// the sound server's. A server that takes the connection and never answers
// (one that hangs while it stops, say) would hold the caller for ever. Such
// a step therefore runs on a thread of its own, and the caller waits for it
// only so long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "platform/interrupt.hpp"

namespace linux_speech {

// How long an attempt may take: `start` in all; from the moment the attempt
// reports that its server listens, only `answer` more.
struct Patience {
    std::chrono::milliseconds answer;
    std::chrono::milliseconds start;
};

// An attempt the caller gave up on, and whether its server listened.
struct GivenUp {
    bool server_listened = false;
};

namespace detail {

using AttemptClock = std::chrono::steady_clock;

// What the caller and the attempt's thread share; whichever goes last frees
// it.
struct AttemptState {
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
    std::optional<AttemptClock::time_point> listening_since;
    bool given_up = false;

    // For the attempt: its server listens.
    void server_listens();
};

// Waits, with `state.mutex` held through `lock`, until the attempt has
// finished (none), or the patience is spent from `started` on (the reason
// given up). Ctrl+C throws errors::Interrupted. Either way of giving up sets
// `state.given_up`.
std::optional<GivenUp> wait_for_attempt(AttemptState& state, std::unique_lock<std::mutex>& lock,
                                        Patience patience, AttemptClock::time_point started);

}  // namespace detail

// Runs `attempt` on a thread of its own and waits for its outcome as long as
// `patience` allows. The attempt calls `server_listens` once it knows that a
// server listens. Ctrl+C before or while waiting throws errors::Interrupted
// (noticed within a few hundredths of a second, on whichever thread the
// signal lands). An exception that leaves `attempt` leaves this call. A
// thread that cannot be started throws std::system_error.
//
// An attempt given up on, by the deadline or by Ctrl+C, goes on unwatched
// until it returns: its outcome is then handed to `discard`, on that thread.
// Until then it holds its thread and whatever it holds; nothing waits for it
// when the process exits. `attempt` and `discard` must own everything they
// use.
template <class Outcome>
std::variant<Outcome, GivenUp> attempt_within(
    Patience patience, std::function<Outcome(const std::function<void()>& server_listens)> attempt,
    std::function<void(Outcome&)> discard) {
    struct State : detail::AttemptState {
        std::optional<Outcome> outcome;
        std::exception_ptr failure;
    };
    // A Ctrl+C already there starts nothing.
    platform::raise_if_interrupted();
    const auto started = detail::AttemptClock::now();
    auto state = std::make_shared<State>();
    std::thread([state, attempt = std::move(attempt), discard = std::move(discard)] {
        std::optional<Outcome> outcome;
        std::exception_ptr failure;
        try {
            outcome.emplace(attempt([&state] { state->server_listens(); }));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(state->mutex);
            if (!state->given_up) {
                state->outcome = std::move(outcome);
                state->failure = failure;
                state->finished = true;
                state->changed.notify_one();
                return;
            }
        }
        if (outcome) discard(*outcome);
    }).detach();
    std::unique_lock lock(state->mutex);
    if (const auto given_up = detail::wait_for_attempt(*state, lock, patience, started))
        return *given_up;
    if (state->failure) std::rethrow_exception(state->failure);
    return std::move(*state->outcome);
}

}  // namespace linux_speech
