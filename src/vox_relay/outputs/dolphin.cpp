#include "vox_relay/outputs/dolphin.hpp"

#include <algorithm>

#include "unicode/utf_conversion.hpp"

namespace vox_relay::outputs {
namespace {

constexpr int kStopSpeech = 141;
constexpr int kSpeakMode = 1;

// The size DolAccess_Command takes with a text: two bytes per character
// (code point) and two for the terminator. It counts the characters of the
// wide string actually passed, so that malformed UTF-8, which reaches the
// library as U+FFFD, is counted as it arrives.
int command_size(const std::string& text) {
    const std::u16string wide = unicode::utf8_to_utf16(text);
    const auto trailing_units = std::count_if(
        wide.begin(), wide.end(), [](char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; });
    const auto characters = static_cast<long long>(wide.size()) - trailing_units;
    return static_cast<int>(characters * 2 + 2);
}

}  // namespace

const Settings& Dolphin::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "Dolphin";
        s.lib32 = "dolapi.dll";
        s.argtypes = {
            {"DolAccess_Command",
             {nativegate::ArgType::WideString, nativegate::ArgType::CInt,
              nativegate::ArgType::CInt}},
            {"DolAccess_Action", {nativegate::ArgType::CInt}},
        };
        return s;
    }();
    return settings;
}

Dolphin::Dolphin() : Output(class_settings()) {}

std::optional<bool> Dolphin::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    if (!is_active()) return std::nullopt;
    call_lib("DolAccess_Command", {text, command_size(text), kSpeakMode});
    return std::nullopt;
}

void Dolphin::silence() { call_lib("DolAccess_Action", {kStopSpeech}); }

bool Dolphin::is_active() {
    try {
        const int system = call_lib("DolAccess_GetSystem");
        return system == 1 || system == 4 || system == 8;
    } catch (...) {
        return false;
    }
}

}  // namespace vox_relay::outputs
