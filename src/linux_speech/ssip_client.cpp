/*
 * Implements SSIPClient over the run-time loaded libspeechd. The constructor claims an event slot
 * and connects; every request then goes through perform, which runs it under a RequestWatch via
 * attempt and, on failure, disconnects, reconnects once and retries before throwing. Connecting
 * runs through open_within with copies of the library table, client name and event list. notified_
 * only grows, as speak asks for new event types, so each reconnection asks again for all of them.
 * close disconnects and frees the slot exactly once.
 */
#include "linux_speech/ssip_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sstream>
#include <utility>
#include <variant>

#include "linux_speech/server_probe.hpp"
#include "linux_speech/speechd_events.hpp"
#include "platform/interrupt.hpp"
#include "unicode/utf_conversion.hpp"

namespace linux_speech {
namespace {

// A value outside the six handled gives nullopt, which ask_for skips.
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

// Strips every trailing line break, so "refused\r\n" becomes "refused".
std::string without_trailing_line_breaks(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Null when the server will report each of `event_types`.
const char* ask_for(const SpeechdLibrary& library, SPDConnection& connection,
                    const std::vector<CallbackType>& event_types) {
    // Stops at the first refusal; types enabled before it stay enabled at the server.
    for (const CallbackType type : event_types) {
        const auto wanted = notification(type);
        if (!wanted) continue;
        if (library.set_notification_on(&connection, *wanted) != 0)
            return "Speech Dispatcher refused to report events";
    }
    return nullptr;
}

// Runs on the opening thread, which may outlive the client: it works on
// copies of all it uses.
OpeningOutcome open_connection(const SpeechdLibrary& library, const std::string& client_name,
                               const std::vector<CallbackType>& event_types,
                               const std::function<void()>& listening) {
    // listening is called only when a server already accepts connections, before open2 may
    // autospawn one.
    if (server_listens(library)) listening();
    char* error = nullptr;
    // No address: libspeechd takes it from SPEECHD_ADDRESS or the default.
    // Autospawn starts the user's server when none runs yet.
    SPDConnection* connection =
        library.open2(client_name.c_str(), "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (connection == nullptr) {
        // A null error gives an empty reason.
        std::string reason = error != nullptr ? error : "";
        std::free(error);
        return {nullptr, without_trailing_line_breaks(std::move(reason))};
    }
    if (const char* failure = ask_for(library, *connection, event_types)) {
        // The half-set-up connection is closed rather than returned.
        library.close(connection);
        return {nullptr, failure};
    }
    return {connection, {}};
}

// Example: server_listened with an answer patience of 5 s gives "Speech Dispatcher did not answer
// within 5 seconds."; otherwise the start patience, e.g. 20 s, is reported as "did not start".
std::string given_up(const GivenUp& why, const Patience& patience) {
    std::ostringstream text;
    text << "Speech Dispatcher did not " << (why.server_listened ? "answer" : "start") << " within "
         << std::chrono::duration<double>(why.server_listened ? patience.answer : patience.start)
                .count()
         << " seconds.";
    return text.str();
}

}  // namespace

SSIPClient::SSIPClient(const SpeechdLibrary& library, const std::string& client_name,
                       Patience patience)
    : library_(library), client_name_(client_name), patience_(patience), watch_(patience.answer) {
    // The slot is claimed before connecting; if connect throws, the catch releases it, since no
    // destructor runs for a constructor that throws.
    const auto slot = speechd_events::claim_slot();
    if (!slot) throw SSIPCommunicationError("too many connections to Speech Dispatcher are open");
    slot_ = *slot;
    try {
        connect();
    } catch (...) {
        speechd_events::release_slot(slot_);
        throw;
    }
}

SSIPClient::~SSIPClient() { close(); }

void SSIPClient::connect() {
    // The opener captures by value because the opening thread may outlive the client; the closer
    // copies only the close function pointer.
    auto ended = open_within(
        patience_,
        [library = library_, client_name = client_name_,
         event_types = notified_](const std::function<void()>& listening) {
            return open_connection(library, client_name, event_types, listening);
        },
        [close = library_.close](SPDConnection* connection) { close(connection); });
    if (const auto* why = std::get_if<GivenUp>(&ended))
        throw SSIPCommunicationError(given_up(*why, patience_));
    const auto& outcome = std::get<OpeningOutcome>(ended);
    if (outcome.connection == nullptr) throw SSIPCommunicationError(outcome.failure);
    // No event comes before the first text is said.
    speechd_events::attach(slot_, *outcome.connection);
    connection_ = outcome.connection;
}

void SSIPClient::disconnect() {
    if (connection_ == nullptr) return;
    // Joins libspeechd's thread: no event of this connection arrives after this.
    library_.close(std::exchange(connection_, nullptr));
    // Clearing after the close leaves no stale listener or early event for the slot's next
    // connection.
    speechd_events::forget(slot_);
}

void SSIPClient::perform(const Request& request) {
    if (closed_) throw SSIPCommunicationError("the connection to Speech Dispatcher is closed");
    // A success on the current connection returns; a null connection_, left by a failed
    // reconnection, goes straight to reconnecting.
    if (connection_ != nullptr && !attempt(request)) return;
    // libspeechd tells a broken connection from a refused request only
    // through its private state. Either way the request failed, and a fresh
    // connection is the one remedy worth trying; unless Ctrl+C broke it.
    disconnect();
    // Checked before reconnecting so Ctrl+C does not lead to a fresh connection.
    platform::raise_if_interrupted();
    connect();
    // If connect threw instead, connection_ stays null and the next request connects afresh.
    if (const auto failure = attempt(request)) {
        platform::raise_if_interrupted();
        throw SSIPCommunicationError(*failure);
    }
}

std::optional<std::string> SSIPClient::attempt(const Request& request) {
    const char* failure = nullptr;
    // The request runs inside the watch on the connection's socket; failure is set only by the
    // request itself.
    const auto outcome = watch_.run(connection_->socket, [&] { failure = request(*connection_); });
    if (failure == nullptr) return std::nullopt;
    // no_answer matters only when the request failed; then the answer-timeout text replaces
    // libspeechd's.
    if (outcome == RequestWatch::Outcome::no_answer) return given_up(GivenUp{true}, patience_);
    return failure;
}

void SSIPClient::speak(const std::string& text, SpeechCallback callback,
                       const std::vector<CallbackType>& event_types) {
    // SSIP carries UTF-8 only.
    const std::string valid = unicode::valid_utf8(text);
    // valid is built once outside the request, so a retry sends the same bytes.
    perform([&](SPDConnection& connection) -> const char* {
        // Only types neither in notified_ nor already collected are asked for; a fresh connection
        // was asked for notified_ by connect.
        std::vector<CallbackType> new_types;
        for (const CallbackType type : event_types) {
            if (std::find(notified_.begin(), notified_.end(), type) == notified_.end() &&
                std::find(new_types.begin(), new_types.end(), type) == new_types.end())
                new_types.push_back(type);
        }
        if (const char* failure = ask_for(library_, connection, new_types)) return failure;
        // notified_ grows only after the server accepted every new type.
        notified_.insert(notified_.end(), new_types.begin(), new_types.end());
        const int message_id = library_.say(&connection, SPD_TEXT, valid.c_str());
        // spd_say gives a negative id on failure; callback has not been moved yet, so the retry
        // still holds it.
        if (message_id < 0) return "Speech Dispatcher did not take the text";
        // Events that came before this call sit in the router's early map and are replayed by
        // listen.
        speechd_events::listen(slot_, static_cast<std::size_t>(message_id), std::move(callback),
                               event_types);
        return nullptr;
    });
}

void SSIPClient::cancel() {
    perform([this](SPDConnection& connection) -> const char* {
        // spd_cancel returns 0 on success.
        return library_.cancel(&connection) == 0 ? nullptr
                                                 : "Speech Dispatcher did not cancel the speech";
    });
}

void SSIPClient::close() {
    if (closed_) return;
    // Set before disconnecting, so the destructor's later close returns at once.
    closed_ = true;
    disconnect();
    // Released only after disconnect has closed the connection, as release_slot requires.
    speechd_events::release_slot(slot_);
}

}  // namespace linux_speech
