// Opening a connection to Speech Dispatcher within a bounded time.
//
// libspeechd's spd_open2 waits for the server's answers without a time
// limit: a server that takes the connection and never answers (one that
// hangs while it stops, say) would hold the caller for ever. The opening
// therefore runs on a thread of its own, and the caller waits for it only so
// long.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <variant>

#include "linux_speech/speechd_library.hpp"

namespace linux_speech {

// What an opening came to: the connection, or none and why.
struct OpeningOutcome {
    SPDConnection* connection = nullptr;
    std::string failure;
};

// How long an opening may take: `start` in all, which leaves time for the
// start of a server (autospawn); from the moment the opening reports that a
// server listens, only `answer` more.
struct Patience {
    std::chrono::milliseconds answer;
    std::chrono::milliseconds start;
};

// An opening the caller gave up on, and whether a server listened.
struct GivenUp {
    bool server_listened = false;
};

// The opening calls `server_listens` once it knows that a server listens.
using Opening = std::function<OpeningOutcome(const std::function<void()>& server_listens)>;
using Closing = std::function<void(SPDConnection*)>;

// Runs `open` on a thread of its own and waits for its outcome as long as
// `patience` allows. Ctrl+C while waiting throws errors::Interrupted (noticed
// within a few hundredths of a second, on whichever thread the signal
// lands). An exception that leaves `open` is its failure, with the
// exception's text.
//
// An opening given up on, by the deadline or by Ctrl+C, goes on unwatched
// until libspeechd returns: a connection it yields then is handed to `close`,
// on that thread. Until then it holds its thread and whatever libspeechd
// holds for it (its event thread, the socket, the half-made connection);
// nothing waits for it when the process exits. `open` and `close` must own
// everything they use.
std::variant<OpeningOutcome, GivenUp> open_within(Patience patience, Opening open, Closing close);

}  // namespace linux_speech
