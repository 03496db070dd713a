// Opening a connection to Speech Dispatcher within a bounded time.
//
// libspeechd's spd_open2 waits for the server's answers without a time
// limit, so the opening is a bounded attempt (attempt_within).
#pragma once

#include <functional>
#include <string>
#include <variant>

#include "linux_speech/bounded_attempt.hpp"
#include "linux_speech/speechd_library.hpp"

namespace linux_speech {

// What an opening came to: the connection, or none and why.
struct OpeningOutcome {
    SPDConnection* connection = nullptr;
    std::string failure;
};

// The opening calls `server_listens` once it knows that a server listens:
// from then on the server has `Patience::answer` to answer.
using Opening = std::function<OpeningOutcome(const std::function<void()>& server_listens)>;
using Closing = std::function<void(SPDConnection*)>;

// Runs `open` as a bounded attempt. An exception that leaves `open` is its
// failure, with the exception's text. An opening given up on that yields a
// connection after all hands it to `close`, on the opening's thread; until
// libspeechd returns it holds its thread and whatever libspeechd holds for
// it (its event thread, the socket, the half-made connection).
std::variant<OpeningOutcome, GivenUp> open_within(Patience patience, Opening open, Closing close);

}  // namespace linux_speech
