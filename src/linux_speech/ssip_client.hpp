// Our client of Speech Dispatcher's SSIP protocol, over libspeechd.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "linux_speech/speech_client.hpp"
#include "linux_speech/speechd_library.hpp"

namespace linux_speech {

// The server could not be reached, or refused or failed a request.
class SSIPCommunicationError : public errors::Error {
  public:
    using errors::Error::Error;
    const char* kind() const noexcept override { return "SSIPCommunicationError"; }
};

class SSIPClient : public SpeechClient {
  public:
    // Connects to the server at the address the environment names
    // (SPEECHD_ADDRESS, or the user's default socket), in threaded mode so
    // that events arrive on libspeechd's own thread. Throws
    // SSIPCommunicationError with libspeechd's reason when it cannot connect.
    SSIPClient(const SpeechdLibrary& library, const std::string& client_name);
    ~SSIPClient() override;
    SSIPClient(const SSIPClient&) = delete;
    SSIPClient& operator=(const SSIPClient&) = delete;

    void speak(const std::string& text, SpeechCallback callback,
               const std::vector<CallbackType>& event_types) override;
    void cancel() override;
    // Ends the connection; later requests throw SSIPCommunicationError.
    void close() override;

  private:
    SPDConnection& connection();

    const SpeechdLibrary& library_;
    SPDConnection* connection_ = nullptr;
    std::set<CallbackType> notified_;
};

}  // namespace linux_speech
