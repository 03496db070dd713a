/*
 * Sends speech to VoiceOver through an AppleScript bridge reference to the "voiceover"
 * application. Speech and silence are both the "output" command, and silence carries empty text.
 * Activity is a question put to the bridge.
 */
#include "vox_relay/outputs/voiceover.hpp"

#include <memory>

namespace vox_relay::outputs {

const Settings& VoiceOver::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "VoiceOver";
        return s;
    }();
    return settings;
}

VoiceOver::VoiceOver()
    : Output(LoadsNothing{}),
      app_(std::make_shared<const macos_speech::ScriptBridge>(), "voiceover") {}

VoiceOver::VoiceOver(const Options&) : VoiceOver() {}

std::optional<bool> VoiceOver::speak(const std::string& text, bool) {
    app_.send("output", text);
    return std::nullopt;
}

void VoiceOver::silence() { app_.send("output", ""); }

bool VoiceOver::is_active() { return app_.is_running(); }

}  // namespace vox_relay::outputs
