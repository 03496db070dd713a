/*
 * Routes libspeechd's events to the listeners of the messages they belong to, keyed by connection
 * slot and message id. A single Router holds one Slot per possible connection under one mutex.
 * claim_slot and release_slot mark slots used or free, attach points a connection's callbacks at
 * its slot's own on_event instance, and listen registers a listener. on_event feeds dispatch,
 * which delivers an event or, when its message has no listener yet, stores it under the slot's
 * early map for add to replay. Callbacks run while the mutex is held.
 */
#include "linux_speech/speechd_events.hpp"

#include <array>
#include <map>
#include <mutex>
#include <utility>

namespace linux_speech::speechd_events {
namespace {

// A notification type outside the six handled gives nullopt, and on_event then drops the event.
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

// After END or CANCEL a message reports nothing more, so deliver uses this to retire its listener.
bool is_last_event(CallbackType type) {
    return type == CallbackType::END || type == CallbackType::CANCEL;
}

// Callbacks run under the lock, which keeps the events of one message in
// order.
class Router {
  public:
    // Never destroyed: a library thread may still deliver an event while the
    // process exits (Xlib's I/O error handler calls exit()), after the
    // destructors of static objects have run.
    static Router& instance() {
        // Allocated once and never deleted; the function-local static gives a thread-safe first
        // initialisation.
        static Router* const router = new Router;
        return *router;
    }

    // First free slot wins: with slots 0 and 1 claimed this returns 2; with all kSlots claimed,
    // nullopt.
    std::optional<std::size_t> claim() {
        std::lock_guard lock(mutex_);
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
            if (!slots_[slot].claimed) {
                slots_[slot].claimed = true;
                return slot;
            }
        }
        return std::nullopt;
    }

    void release(std::size_t slot) {
        std::lock_guard lock(mutex_);
        // A default Slot clears claimed, listeners and early at once; at() throws for an index at
        // or past kSlots.
        slots_.at(slot) = Slot{};
    }

    void add(std::size_t slot, std::size_t message_id, SpeechCallback callback,
             std::vector<CallbackType> event_types) {
        std::lock_guard lock(mutex_);
        Slot& owner = slots_.at(slot);
        Listener listener{std::move(callback), std::move(event_types)};
        // Events stored before the id was known are replayed in arrival order. Example: BEGIN then
        // END stored for id 7; add delivers BEGIN, END returns true, and the listener is never
        // stored.
        const auto early = owner.early.find(message_id);
        if (early != owner.early.end()) {
            const std::vector<CallbackType> events = std::move(early->second);
            owner.early.erase(early);
            for (const CallbackType type : events) {
                if (deliver(listener, type)) return;
            }
        }
        // Replaces any listener still held under the same id.
        owner.listeners.insert_or_assign(message_id, std::move(listener));
    }

    void dispatch(std::size_t slot, std::size_t message_id, CallbackType type) {
        std::lock_guard lock(mutex_);
        // Unchecked indexing: slot here comes from on_event's template argument, which
        // make_index_sequence keeps below kSlots.
        Slot& owner = slots_[slot];
        // Events reaching a slot that is not claimed are dropped.
        if (!owner.claimed) return;
        const auto found = owner.listeners.find(message_id);
        if (found == owner.listeners.end()) {
            // Ids rise; the oldest unclaimed events are those of failed requests.
            if (owner.early.size() >= kMaxEarly) owner.early.erase(owner.early.begin());
            owner.early[message_id].push_back(type);
            return;
        }
        // The listener is removed only after END or CANCEL.
        if (deliver(found->second, type)) owner.listeners.erase(found);
    }

    // Unlike release, the slot stays claimed for the connection that replaces this one.
    void forget(std::size_t slot) {
        std::lock_guard lock(mutex_);
        Slot& owner = slots_.at(slot);
        owner.listeners.clear();
        owner.early.clear();
    }

  private:
    struct Listener {
        SpeechCallback callback;
        std::vector<CallbackType> event_types;
    };
    struct Slot {
        bool claimed = false;
        std::map<std::size_t, Listener> listeners;
        std::map<std::size_t, std::vector<CallbackType>> early;
    };
    static constexpr std::size_t kMaxEarly = 64;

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
    std::array<Slot, kSlots> slots_;
};

// The callbacks of slot `Slot`.
template <std::size_t Slot>
void on_event(std::size_t message_id, std::size_t, SPDNotificationType state) {
    // The client id argument goes unused: the template's slot names the connection.
    if (const auto type = callback_type(state))
        Router::instance().dispatch(Slot, message_id, *type);
}

// One on_event instantiation per index, so entry i of the array is on_event<i>.
template <std::size_t... Slot>
constexpr std::array<SPDCallback, kSlots> make_callbacks(std::index_sequence<Slot...>) {
    return {&on_event<Slot>...};
}

constexpr std::array<SPDCallback, kSlots> kCallbacks =
    make_callbacks(std::make_index_sequence<kSlots>{});

}  // namespace

std::optional<std::size_t> claim_slot() { return Router::instance().claim(); }

void release_slot(std::size_t slot) { Router::instance().release(slot); }

void attach(std::size_t slot, SPDConnection& connection) {
    // at() throws for a slot at or past kSlots; every callback gets the same function, since the
    // event type comes as an argument.
    const SPDCallback callback = kCallbacks.at(slot);
    connection.callback_begin = callback;
    connection.callback_end = callback;
    connection.callback_cancel = callback;
    connection.callback_pause = callback;
    connection.callback_resume = callback;
}

void listen(std::size_t slot, std::size_t message_id, SpeechCallback callback,
            std::vector<CallbackType> event_types) {
    Router::instance().add(slot, message_id, std::move(callback), std::move(event_types));
}

void forget(std::size_t slot) { Router::instance().forget(slot); }

}  // namespace linux_speech::speechd_events
