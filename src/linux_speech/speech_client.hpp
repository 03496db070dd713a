// A connection to a speech server, as the Speech Dispatcher back-end uses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace linux_speech {

// The events the server reports about a message it was given.
enum class CallbackType { BEGIN, END, INDEX_MARK, CANCEL, PAUSE, RESUME };

using SpeechCallback = std::function<void(CallbackType)>;

class SpeechClient {
  public:
    virtual ~SpeechClient() = default;

    // Says `text`; each of its events listed in `event_types` is then handed to
    // `callback`, possibly on another thread. Errors of the server or of the
    // connection throw an errors::Error.
    virtual void speak(const std::string& text, SpeechCallback callback,
                       const std::vector<CallbackType>& event_types) = 0;
    // Stops the message being spoken and drops those waiting.
    virtual void cancel() = 0;
    virtual void close() = 0;
};

}  // namespace linux_speech
