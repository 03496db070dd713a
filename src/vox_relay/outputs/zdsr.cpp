#include "vox_relay/outputs/zdsr.hpp"

namespace vox_relay::outputs {

const Settings& ZDSR::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "ZDSR";
        s.lib32 = "ZDSRAPI.dll";
        s.lib64 = "ZDSRAPI_x64.dll";
        // In lower case, so it attaches to an export named "speak" if the
        // library has one, never to Speak: Speak's arguments take the default
        // conversion (a wide string, a C int), which is what it expects.
        s.argtypes = {{"speak", {nativegate::ArgType::WideString}}};
        return s;
    }();
    return settings;
}

ZDSR::ZDSR() : Output(class_settings()) {}

void ZDSR::load() {
    call_lib("InitTTS", {0, std::string()});
    is_loaded_ = true;
}

void ZDSR::load_if_needed() {
    if (!is_loaded_) load();
}

bool ZDSR::is_active() {
    try {
        load_if_needed();
        return call_lib("GetSpeakState") != 2;
    } catch (...) {
        return false;
    }
}

std::optional<bool> ZDSR::speak(const std::string& text, bool interrupt) {
    load_if_needed();
    call_lib("Speak", {text, interrupt});
    return std::nullopt;
}

void ZDSR::silence() {
    load_if_needed();
    call_lib("StopSpeak");
}

}  // namespace vox_relay::outputs
