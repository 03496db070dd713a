/*
 * Loads the eSpeak NG engine into ec_ at construction and forwards speak and silence to it, with a
 * null ec_ as the inactive state. A failed load prints a message and leaves ec_ null. After that,
 * speak and silence throw through engine() instead of doing nothing.
 */
#include "vox_relay/outputs/e_speak.hpp"

#include <iostream>
#include <utility>

#include "errors/error_kinds.hpp"
#include "platform/interrupt.hpp"

namespace vox_relay::outputs {

const Settings& ESpeak::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "Linux ESpeak";
        s.priority = 101;
        return s;
    }();
    return settings;
}

ESpeak::ESpeak() : Output(LoadsNothing{}) {
    const auto not_found = [this] {
        // The load may already have set ec_ when the interrupt check after it throws, so clearing
        // it here keeps an interrupted start inactive.
        ec_.reset();
        std::cout << "Cannot find libespeak-ng.so.1. Please install libespeak-ng1 or espeak-ng."
                  << std::endl;
    };
    try {
        ec_ = linux_speech::EspeakEngine::load();
        platform::raise_if_interrupted();
    } catch (const linux_speech::EspeakNotStarted& late) {
        // The library is there; eSpeak NG is held up in its start.
        std::cout << late.what() << std::endl;
    } catch (const errors::Interrupted&) {
        not_found();
        // Start-up was interrupted all the same: its next check ends it.
        platform::keep_interrupt_pending();
    } catch (...) {
        not_found();
    }
}

ESpeak::ESpeak(std::shared_ptr<linux_speech::EspeakEngine> engine)
    : Output(LoadsNothing{}), ec_(std::move(engine)) {}

bool ESpeak::is_active() { return ec_ != nullptr; }

linux_speech::EspeakEngine& ESpeak::engine() {
    // Every speak and silence goes through here, so an inactive back-end raises this error rather
    // than speaking.
    if (!ec_) throw errors::AttributeLookupError("'" + settings().name + "' output has no engine");
    return *ec_;
}

std::optional<bool> ESpeak::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    engine().synth(text);
    return std::nullopt;
}

void ESpeak::silence() { engine().cancel(); }

}  // namespace vox_relay::outputs
