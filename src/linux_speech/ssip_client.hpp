// Our client of Speech Dispatcher's SSIP protocol, over libspeechd.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "linux_speech/connection_attempt.hpp"
#include "linux_speech/request_watch.hpp"
#include "linux_speech/speech_client.hpp"
#include "linux_speech/speechd_library.hpp"

namespace linux_speech {

// The server could not be reached, or refused or failed a request.
class SSIPCommunicationError : public errors::Error {
  public:
    using errors::Error::Error;
    const char* kind() const noexcept override { return "SSIPCommunicationError"; }
};

// How long connecting may take before the server counts as one that cannot
// be reached: a server that listens has 5 s to answer; when none listens,
// libspeechd starts the user's server (autospawn), and that has 20 s in all
// to come up and answer.
inline constexpr Patience kConnectionPatience{std::chrono::seconds(5), std::chrono::seconds(20)};

// A write to a server that has gone raises SIGPIPE: a program that uses this
// client ignores it first (platform::ignore_broken_pipes).
class SSIPClient : public SpeechClient {
  public:
    // Connects to the server at the address the environment names
    // (SPEECHD_ADDRESS, or the user's default socket), in threaded mode so
    // that events arrive on libspeechd's own thread. Throws
    // SSIPCommunicationError with libspeechd's reason when it cannot connect,
    // and when the server has not answered in the time `patience` allows
    // (the attempt given up on: see open_within). Ctrl+C while connecting
    // throws errors::Interrupted.
    SSIPClient(const SpeechdLibrary& library, const std::string& client_name,
               Patience patience = kConnectionPatience);
    ~SSIPClient() override;
    SSIPClient(const SSIPClient&) = delete;
    SSIPClient& operator=(const SSIPClient&) = delete;

    // A request that has no answer within `patience.answer` (a text, a
    // cancel, the event settings) has failed: its connection is broken off
    // (RequestWatch). When a request fails (the server was stopped,
    // restarted or stopped answering, or a reconnection failed before), the
    // client connects once more, the same
    // way and with the same patience, asks again for the events it asked for
    // before, and repeats the request there. Only when that fails too does
    // the request throw SSIPCommunicationError. The listeners of the
    // messages said on the connection that was given up never hear from
    // them again. The text reaches the server as valid UTF-8, each byte that
    // is not part of well-formed UTF-8 as U+FFFD. Ctrl+C while a request or
    // the reconnection waits throws errors::Interrupted.
    void speak(const std::string& text, SpeechCallback callback,
               const std::vector<CallbackType>& event_types) override;
    void cancel() override;
    // Ends the connection; later requests throw SSIPCommunicationError.
    void close() override;

  private:
    // A request answers null when it succeeded, else what went wrong.
    using Request = std::function<const char*(SPDConnection&)>;
    void perform(const Request& request);
    // Makes the request on connection_ under the watch: what went wrong, or
    // none.
    std::optional<std::string> attempt(const Request& request);
    // Opens connection_ and asks it for the events in notified_.
    void connect();
    void disconnect();

    const SpeechdLibrary& library_;
    const std::string client_name_;
    const Patience patience_;
    SPDConnection* connection_ = nullptr;
    bool closed_ = false;
    // Bounds each request by the patience for an answer.
    RequestWatch watch_;
    // The slot of the event routing that connection_ reports to.
    std::size_t slot_ = 0;
    // Every event asked for so far, in the order first asked: each new
    // connection is asked for them.
    std::vector<CallbackType> notified_;
};

}  // namespace linux_speech
