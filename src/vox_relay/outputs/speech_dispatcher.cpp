/*
 * Connects to Speech Dispatcher through a process-wide libspeechd binding and one SSIP client per
 * instance. A null client_ is the inactive state, and speak, silence and close then throw through
 * client(). Each spoken text registers callback for begin, cancel and end events, which keep
 * is_speaking_ up to date.
 */
#include "vox_relay/outputs/speech_dispatcher.hpp"

#include <iostream>
#include <optional>

#include "errors/error_kinds.hpp"
#include "linux_speech/speechd_library.hpp"
#include "linux_speech/ssip_client.hpp"
#include "platform/interrupt.hpp"

namespace vox_relay::outputs {
namespace {

// The first successful load binds the library for every instance.
std::optional<linux_speech::SpeechdLibrary>& bound_library() {
    // Stays empty after a failed load, so the next construction tries loading again.
    static std::optional<linux_speech::SpeechdLibrary> library;
    return library;
}

const linux_speech::SpeechdLibrary& bind_library() {
    auto& library = bound_library();
    if (!library) library = linux_speech::load_speechd_library();
    return *library;
}

}  // namespace

const Settings& SpeechDispatcher::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "Linux Speech Dispatcher";
        return s;
    }();
    return settings;
}

const std::vector<CallbackType>& SpeechDispatcher::event_types() {
    static const std::vector<CallbackType> types = {CallbackType::BEGIN, CallbackType::CANCEL,
                                                    CallbackType::END};
    return types;
}

SpeechDispatcher::SpeechDispatcher() : Output(LoadsNothing{}) {
    const auto not_found = [] {
        std::cout << "Cannot find Speech Dispatcher. Please install libspeechd2 or "
                     "speech-dispatcher-libs."
                  << std::endl;
    };
    const linux_speech::SpeechdLibrary* library = nullptr;
    try {
        library = &bind_library();
        // An interrupt raised right after the load is caught below and reported as a missing
        // library.
        platform::raise_if_interrupted();
    } catch (const errors::Interrupted&) {
        not_found();
        // Start-up was interrupted all the same: its next check ends it.
        platform::keep_interrupt_pending();
        return;
    } catch (...) {
        not_found();
        return;
    }
    try {
        // A failed connection prints its message and leaves client_ null; the back-end stays
        // inactive but construction goes on.
        client_ = std::make_unique<linux_speech::SSIPClient>(*library, "");
    } catch (const std::exception& error) {
        std::cout << error.what() << std::endl;
    }
    // This check sits outside any try, so an interrupt during connecting propagates as
    // errors::Interrupted out of the constructor.
    platform::raise_if_interrupted();
}

SpeechDispatcher::SpeechDispatcher(std::unique_ptr<SpeechClient> client)
    : Output(LoadsNothing{}), client_(std::move(client)) {}

bool SpeechDispatcher::is_active() { return client_ != nullptr; }

SpeechClient& SpeechDispatcher::client() {
    if (!client_)
        throw errors::AttributeLookupError("'" + settings().name +
                                           "' output has no connection to Speech Dispatcher");
    return *client_;
}

void SpeechDispatcher::callback(CallbackType type) {
    // Other event types leave the flag unchanged.
    if (type == CallbackType::BEGIN) {
        is_speaking_ = true;
    } else if (type == CallbackType::END) {
        is_speaking_ = false;
    } else if (type == CallbackType::CANCEL) {
        is_speaking_ = false;
    }
}

std::optional<bool> SpeechDispatcher::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    // Each text asks for the events in event_types and routes them to callback on this instance.
    client().speak(
        text, [this](CallbackType type) { callback(type); }, event_types());
    return std::nullopt;
}

void SpeechDispatcher::silence() { client().cancel(); }

// Goes through client(), so closing without a connection throws AttributeLookupError.
void SpeechDispatcher::close() { client().close(); }

}  // namespace vox_relay::outputs
