// Our client of Speech Dispatcher's SSIP protocol, over libspeechd.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "vox_relay/outputs/speech_client.hpp"
#include "vox_relay/outputs/speechd_library.hpp"

namespace vox_relay::outputs {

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

}  // namespace vox_relay::outputs
