#include "linux_speech/ssip_client.hpp"

#include <signal.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>

namespace linux_speech {
namespace {

std::optional<CallbackType> callback_type(SPDNotificationType state) {
    switch (state) {
        case SPD_EVENT_BEGIN:
            return CallbackType::BEGIN;
        case SPD_EVENT_END:
            return CallbackType::END;
        case SPD_EVENT_INDEX_MARK:
            return CallbackType::INDEX_MARK;
        case SPD_EVENT_CANCEL:
            return CallbackType::CANCEL;
        case SPD_EVENT_PAUSE:
            return CallbackType::PAUSE;
        case SPD_EVENT_RESUME:
            return CallbackType::RESUME;
    }
    return std::nullopt;
}

std::optional<SPDNotification> notification(CallbackType type) {
    switch (type) {
        case CallbackType::BEGIN:
            return SPD_BEGIN;
        case CallbackType::END:
            return SPD_END;
        case CallbackType::INDEX_MARK:
            return SPD_INDEX_MARKS;
        case CallbackType::CANCEL:
            return SPD_CANCEL;
        case CallbackType::PAUSE:
            return SPD_PAUSE;
        case CallbackType::RESUME:
            return SPD_RESUME;
    }
    return std::nullopt;
}

bool is_last_event(CallbackType type) {
    return type == CallbackType::END || type == CallbackType::CANCEL;
}

// Which callback wants the events of which message. libspeechd's callbacks
// carry no user data, only the message id, so the association lives here.
// An event may arrive before spd_say has returned the id: it is kept until
// the message is registered, then delivered. Callbacks run under the lock,
// which keeps the events of one message in order; they must not call back
// into the client.
class MessageRegistry {
  public:
    static MessageRegistry& instance() {
        static MessageRegistry registry;
        return registry;
    }

    void add(const void* owner, size_t message_id, SpeechCallback callback,
             std::vector<CallbackType> event_types) {
        std::lock_guard lock(mutex_);
        Listener listener{owner, std::move(callback), std::move(event_types)};
        const auto early = early_.find(message_id);
        if (early != early_.end()) {
            const std::vector<CallbackType> events = std::move(early->second);
            early_.erase(early);
            for (const CallbackType type : events) {
                if (deliver(listener, type)) return;
            }
        }
        listeners_.emplace(message_id, std::move(listener));
    }

    void dispatch(size_t message_id, CallbackType type) {
        std::lock_guard lock(mutex_);
        const auto found = listeners_.find(message_id);
        if (found == listeners_.end()) {
            // Ids rise; the oldest unclaimed events are those of failed requests.
            if (early_.size() >= kMaxEarly) early_.erase(early_.begin());
            early_[message_id].push_back(type);
            return;
        }
        if (deliver(found->second, type)) listeners_.erase(found);
    }

    // Drops the listeners of a connection that has closed.
    void forget(const void* owner) {
        std::lock_guard lock(mutex_);
        std::erase_if(listeners_,
                      [owner](const auto& entry) { return entry.second.owner == owner; });
    }

  private:
    struct Listener {
        const void* owner;
        SpeechCallback callback;
        std::vector<CallbackType> event_types;
    };
    static constexpr size_t kMaxEarly = 64;

    // True when the message has no more events to come.
    static bool deliver(const Listener& listener, CallbackType type) {
        for (const CallbackType wanted : listener.event_types) {
            if (wanted == type) {
                listener.callback(type);
                break;
            }
        }
        return is_last_event(type);
    }

    std::mutex mutex_;
    std::map<size_t, Listener> listeners_;
    std::map<size_t, std::vector<CallbackType>> early_;
};

extern "C" void on_event(size_t message_id, size_t, SPDNotificationType state) {
    if (const auto type = callback_type(state))
        MessageRegistry::instance().dispatch(message_id, *type);
}

std::string without_trailing_line_breaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

SSIPClient::SSIPClient(const SpeechdLibrary& library, const std::string& client_name)
    : library_(library) {
    // A write to a server that has gone must fail, not end the process.
    ::signal(SIGPIPE, SIG_IGN);
    char* error = nullptr;
    // No address: libspeechd takes it from SPEECHD_ADDRESS or the default.
    // Autospawn starts the user's server when none runs yet.
    connection_ =
        library_.open2(client_name.c_str(), "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (connection_ == nullptr) {
        std::string reason = error != nullptr ? error : "";
        std::free(error);
        throw SSIPCommunicationError(without_trailing_line_breaks(std::move(reason)));
    }
    connection_->callback_begin = on_event;
    connection_->callback_end = on_event;
    connection_->callback_cancel = on_event;
    connection_->callback_pause = on_event;
    connection_->callback_resume = on_event;
}

SSIPClient::~SSIPClient() { close(); }

SPDConnection& SSIPClient::connection() {
    if (connection_ == nullptr)
        throw SSIPCommunicationError("the connection to Speech Dispatcher is closed");
    return *connection_;
}

void SSIPClient::speak(const std::string& text, SpeechCallback callback,
                       const std::vector<CallbackType>& event_types) {
    SPDConnection& conn = connection();
    for (const CallbackType type : event_types) {
        if (notified_.count(type) != 0) continue;
        const auto wanted = notification(type);
        if (!wanted) continue;
        if (library_.set_notification_on(&conn, *wanted) != 0)
            throw SSIPCommunicationError("Speech Dispatcher refused to report events");
        notified_.insert(type);
    }
    const int message_id = library_.say(&conn, SPD_TEXT, text.c_str());
    if (message_id < 0) throw SSIPCommunicationError("Speech Dispatcher did not take the text");
    MessageRegistry::instance().add(this, static_cast<size_t>(message_id), std::move(callback),
                                    event_types);
}

void SSIPClient::cancel() {
    if (library_.cancel(&connection()) != 0)
        throw SSIPCommunicationError("Speech Dispatcher did not cancel the speech");
}

void SSIPClient::close() {
    if (connection_ == nullptr) return;
    // Joins libspeechd's thread: no event arrives after this.
    library_.close(connection_);
    connection_ = nullptr;
    MessageRegistry::instance().forget(this);
}

}  // namespace linux_speech
