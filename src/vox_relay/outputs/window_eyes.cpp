/*
 * Drives the Window-Eyes COM speech object. The public constructor passes the component's own COM
 * loader and the system window lookup to the protected one, which a caller can give others.
 * Speaking and silencing are calls on the object, while activity is judged from a window alone.
 */
#include "vox_relay/outputs/window_eyes.hpp"

#include "vox_relay/outputs/com_backend.hpp"

namespace vox_relay::outputs {

const Settings& WindowEyes::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "Window-Eyes";
        return s;
    }();
    return settings;
}

WindowEyes::WindowEyes()
    : WindowEyes(component_load_com<WindowEyes>(), platform::system_window_lookup) {}

WindowEyes::WindowEyes(const nativegate::com::LoadCom& load_com,
                       platform::WindowLookupSource window_lookup)
    : Output(class_settings()), window_lookup_(std::move(window_lookup)) {
    // A failed creation does not leave a half-built back-end; reachable_or_output_error turns it
    // into the constructor's exception.
    object_ = reachable_or_output_error([&] { return load_com({"gwspeak.speak"}); });
}

std::optional<bool> WindowEyes::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    object_.call("SpeakString", {text});
    return std::nullopt;
}

void WindowEyes::silence() { object_.call("Silence"); }

bool WindowEyes::is_active() {
    // Fetched anew on each call; a null lookup means there is no window to check.
    platform::WindowLookup* windows = window_lookup_();
    if (windows == nullptr) return false;
    try {
        return windows->window_exists("GWMExternalControl", "External Control");
    } catch (...) {
        return false;
    }
}

}  // namespace vox_relay::outputs
