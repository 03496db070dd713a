// A speech client that records the requests made of it and hands events to
// the back-end when the test says so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "linux_speech/speech_client.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

namespace test_support {

struct FakeSpeechClient : linux_speech::SpeechClient {
    struct Journal {
        std::vector<std::string> calls;
        std::vector<linux_speech::CallbackType> event_types;
        linux_speech::SpeechCallback callback;
    };

    explicit FakeSpeechClient(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}

    void speak(const std::string& text, linux_speech::SpeechCallback callback,
               const std::vector<linux_speech::CallbackType>& event_types) override {
        journal_->calls.push_back("speak " + text);
        journal_->callback = std::move(callback);
        journal_->event_types = event_types;
    }
    void cancel() override { journal_->calls.push_back("cancel"); }
    void close() override { journal_->calls.push_back("close"); }

  private:
    std::shared_ptr<Journal> journal_;
};

// The Speech Dispatcher back-end over a fake client, or over none.
class TestSpeechDispatcher : public vox_relay::outputs::SpeechDispatcher {
  public:
    explicit TestSpeechDispatcher(std::shared_ptr<FakeSpeechClient::Journal> journal)
        : SpeechDispatcher(journal ? std::make_unique<FakeSpeechClient>(journal) : nullptr) {}
};

}  // namespace test_support
