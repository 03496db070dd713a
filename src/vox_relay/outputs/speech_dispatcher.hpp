// Speech through Speech Dispatcher, the Linux speech server, over libspeechd.
#pragma once

#include <atomic>
#include <memory>

#include "linux_speech/speech_client.hpp"
#include "vox_relay/outputs/base.hpp"

namespace vox_relay::outputs {

using linux_speech::CallbackType;
using linux_speech::SpeechClient;

class SpeechDispatcher : public Output {
  public:
    // Loads libspeechd and connects. Neither failure is an error of the
    // construction: each prints one line on standard output and leaves the
    // back-end inactive. A server that has not answered in the time
    // linux_speech::kConnectionPatience allows counts as a failed connection.
    // Ctrl+C while connecting leaves the construction.
    SpeechDispatcher();
    static const Settings& class_settings();
    const Settings& settings() const override { return class_settings(); }

    // True once connected, also after close.
    bool is_active() override;
    // True from the beginning of a text until its end or cancellation.
    bool is_speaking() const noexcept { return is_speaking_; }

    std::optional<bool> speak(const std::string& text, bool interrupt = false) override;
    void silence() override;
    void close();

    // Receives the server's events about the texts spoken.
    void callback(CallbackType type);

    // The events asked for every text, in this order.
    static const std::vector<CallbackType>& event_types();

  protected:
    // Over a client already connected, or none; loads nothing.
    explicit SpeechDispatcher(std::unique_ptr<SpeechClient> client);

  private:
    SpeechClient& client();

    std::atomic<bool> is_speaking_{false};
    // Last, so that it goes (and its events stop) before the rest.
    std::unique_ptr<SpeechClient> client_;
};

}  // namespace vox_relay::outputs
