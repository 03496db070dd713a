/*
 * Calls the NVDA controller client library by function name through call_lib. The settings name
 * the 32-bit and 64-bit libraries and declare wide-string arguments for the two text functions.
 */
#include "vox_relay/outputs/nvda.hpp"

namespace vox_relay::outputs {

const Settings& NVDA::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "NVDA";
        s.lib32 = "nvdaControllerClient32.dll";
        s.lib64 = "nvdaControllerClient64.dll";
        s.argtypes = {
            {"nvdaController_brailleMessage", {nativegate::ArgType::WideString}},
            {"nvdaController_speakText", {nativegate::ArgType::WideString}},
        };
        return s;
    }();
    return settings;
}

NVDA::NVDA() : Output(class_settings()) {}

bool NVDA::is_active() {
    try {
        // A result of 0 means running; any other code, or any exception from loading or calling,
        // answers false.
        return call_lib("nvdaController_testIfRunning") == 0;
    } catch (...) {
        return false;
    }
}

std::optional<bool> NVDA::braille(const std::string& text, const Options&) {
    call_lib("nvdaController_brailleMessage", {text});
    return std::nullopt;
}

std::optional<bool> NVDA::speak(const std::string& text, bool interrupt) {
    // Cancelling is a separate library call made before the text is sent.
    if (interrupt) silence();
    call_lib("nvdaController_speakText", {text});
    return std::nullopt;
}

void NVDA::silence() { call_lib("nvdaController_cancelSpeech"); }

}  // namespace vox_relay::outputs
