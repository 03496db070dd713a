/*
 * Wraps a Speech Dispatcher opening in attempt_within, turning any exception from the opening, and
 * a thread that cannot start, into an OpeningOutcome with no connection and a reason.
 */
#include "linux_speech/connection_attempt.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace linux_speech {

std::variant<OpeningOutcome, GivenUp> open_within(Patience patience, Opening open, Closing close) {
    try {
        return attempt_within<OpeningOutcome>(
            patience,
            [open = std::move(open)](const std::function<void()>& server_listens) {
                try {
                    return open(server_listens);
                } catch (const std::exception& error) {
                    return OpeningOutcome{nullptr, error.what()};
                } catch (...) {
                    return OpeningOutcome{nullptr, "opening the connection failed"};
                }
            },
            [close = std::move(close)](OpeningOutcome& outcome) {
                // Runs only for an opening given up on; one that yields no connection needs
                // nothing closed.
                if (outcome.connection != nullptr) close(outcome.connection);
            });
    } catch (const std::system_error& error) {
        // attempt_within throws std::system_error when the attempt's thread cannot start; here
        // that becomes a failed outcome.
        return OpeningOutcome{nullptr, std::string("cannot start the connection: ") + error.what()};
    }
}

}  // namespace linux_speech
