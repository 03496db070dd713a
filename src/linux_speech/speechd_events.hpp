// Hands libspeechd's events to the callbacks of the messages they belong to.
//
// libspeechd calls back with the message id, the client id and the event, and
// nothing that names the connection. Two servers number their messages and
// their clients alike (a restarted one starts again at 1), so each open
// connection takes a slot, and each slot has callback functions of its own
// that tell the router which connection an event came from.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "linux_speech/speech_client.hpp"
#include "linux_speech/speechd_library.hpp"

namespace linux_speech::speechd_events {

// How many connections can be open at once.
inline constexpr std::size_t kSlots = 16;

// Takes a free slot, or none when all are taken.
std::optional<std::size_t> claim_slot();
// Frees the slot and drops its listeners. Its connection must be closed:
// libspeechd's thread for it ended, so none of its events is still on the way.
void release_slot(std::size_t slot);

// Points the connection's callbacks at the slot's own.
void attach(std::size_t slot, SPDConnection& connection);

// `callback` receives those of `event_types` that the slot's connection
// reports for message `message_id`, also those reported before this call
// (an event may arrive before spd_say has returned the id). A message's END
// or CANCEL ends its listener. Callbacks run on libspeechd's thread, one event
// at a time, in the order reported; they must not call into the client.
void listen(std::size_t slot, std::size_t message_id, SpeechCallback callback,
            std::vector<CallbackType> event_types);

// Drops the slot's listeners and the events nobody claimed yet: its
// connection is closed and another will take its place.
void forget(std::size_t slot);

}  // namespace linux_speech::speechd_events
