/*
 * Drives JAWS through its COM API object, created once in the constructor and reused by every
 * call. Speech goes to SayString and braille to RunFunction with a built script call. Activity is
 * probed first through the object, then through the window lookup.
 */
#include "vox_relay/outputs/jaws.hpp"

#include "vox_relay/outputs/com_backend.hpp"
#include "vox_relay/outputs/jaws_script.hpp"

namespace vox_relay::outputs {
namespace {

using nativegate::automation::Value;

// A result "equal to true": a truth value true or the number 1. Any other
// number, a text or nothing is not.
bool equals_true(const Value& result) {
    // For example, true, 1 and 1.0 count, while 2, 0.5 and the text "1" do not.
    if (result.holds<bool>()) return result.as_bool();
    if (result.holds<std::int64_t>()) return result.as_integer() == 1;
    if (result.holds<double>()) return result.as_double() == 1.0;
    return false;
}

}  // namespace

const Settings& Jaws::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "jaws";
        return s;
    }();
    return settings;
}

Jaws::Jaws() : Jaws(component_load_com<Jaws>(), platform::system_window_lookup) {}

Jaws::Jaws(const nativegate::com::LoadCom& load_com, platform::WindowLookupSource window_lookup)
    : Output(class_settings()), window_lookup_(std::move(window_lookup)) {
    object_ = reachable_or_output_error([&] { return load_com({"FreedomSci.JawsApi", "jfwapi"}); });
}

std::optional<bool> Jaws::braille(const std::string& text, const Options&) {
    object_.call("RunFunction", {jaws::braille_string_call(text)});
    return std::nullopt;
}

std::optional<bool> Jaws::speak(const std::string& text, bool interrupt) {
    object_.call("SayString", {"      " + text, interrupt});
    return std::nullopt;
}

bool Jaws::is_active() {
    platform::WindowLookup* windows = window_lookup_();
    // This check comes first, so a system without window lookup never touches the COM object.
    if (windows == nullptr) return false;
    try {
        // An empty string with 0 probes the object; a COM failure here goes to the catch below,
        // not on to the window check.
        if (equals_true(object_.call("SayString", {"", 0}))) return true;
        return windows->window_exists("JFWUI2", "JAWS");
    } catch (...) {
        return false;
    }
}

}  // namespace vox_relay::outputs
