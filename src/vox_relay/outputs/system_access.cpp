/*
 * Describes the System Access back-end with Settings built once on first use: the 32-bit client
 * library, priority 99, and wide-string arguments for the two text calls. Speech goes out only
 * after SA_IsRunning reports the reader running. Braille goes out at once, and neither call
 * returns an answer.
 */
#include "vox_relay/outputs/system_access.hpp"

namespace vox_relay::outputs {

const Settings& SystemAccess::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "System Access";
        s.lib32 = "saapi32.dll";
        s.argtypes = {
            {"SA_BrlShowTextW", {nativegate::ArgType::WideString}},
            {"SA_SayW", {nativegate::ArgType::WideString}},
        };
        s.priority = 99;
        return s;
    }();
    return settings;
}

SystemAccess::SystemAccess() : Output(class_settings()) {}

std::optional<bool> SystemAccess::braille(const std::string& text, const Options&) {
    call_lib("SA_BrlShowTextW", {text});
    return std::nullopt;
}

std::optional<bool> SystemAccess::speak(const std::string& text, bool) {
    // Each speak makes two library calls: the running check, then SA_SayW.
    if (is_active()) call_lib("SA_SayW", {text});
    return std::nullopt;
}

bool SystemAccess::is_active() {
    try {
        // SA_IsRunning has no argtypes entry; any nonzero result counts as running.
        return call_lib("SA_IsRunning") != 0;
    } catch (...) {
        return false;
    }
}

}  // namespace vox_relay::outputs
