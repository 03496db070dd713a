/*
 * Wraps the SAPI.SPVoice automation object, which the constructor creates before reading its voice
 * map once. Voice, rate and volume are read and written on the object itself. Pitch is kept
 * locally and applied as markup around each text. set_voice and list_voices use only the map read
 * at construction.
 */
#include "vox_relay/outputs/sapi5.hpp"

#include <cmath>

#include "logging/logger.hpp"
#include "vox_relay/outputs/com_backend.hpp"
#include "vox_relay/outputs/sapi5_markup.hpp"

namespace vox_relay::outputs {
namespace {

using nativegate::automation::Value;

logging::Logger& log() {
    // Looked up once on first use and kept as a reference.
    static logging::Logger& logger = logging::get_logger(sapi5::kLoggerName);
    return logger;
}

// A number as the engine takes it: a whole number as an integer.
Value number(double value) {
    // For example, 5.0 becomes the integer 5 and 5.5 stays a double. NaN fails the equality and
    // infinity fails the bound, so both stay doubles. The bound keeps the cast inside the int64
    // range.
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return static_cast<std::int64_t>(value);
    return value;
}

}  // namespace

const Settings& SAPI5::class_settings() {
    static const Settings settings = [] {
        Settings s;
        s.name = "sapi5";
        s.priority = 101;
        s.system_output = true;
        return s;
    }();
    return settings;
}

SAPI5::SAPI5() : SAPI5(component_load_com<SAPI5>()) {}

SAPI5::SAPI5(const nativegate::com::LoadCom& load_com) : Output(LoadsNothing{}) {
    reachable_or_output_error([&] {
        object_ = load_com({"SAPI.SPVoice"});
        voices_ = available_voices();
        return 0;
    });
    pitch_ = 0;
}

SAPI5::VoiceMap SAPI5::available_voices() const {
    VoiceMap voices;
    for (const Value& item : object_.call("GetVoices").as_object().items()) {
        const Object& token = item.as_object();
        std::string description = token.call("GetDescription").as_text();
        bool known = false;
        // A repeated description keeps its first position but takes the later token, so each
        // description appears once.
        for (auto& [known_description, known_token] : voices) {
            if (known_description == description) {
                known_token = token;
                known = true;
                break;
            }
        }
        if (!known) voices.emplace_back(std::move(description), token);
    }
    return voices;
}

std::vector<std::string> SAPI5::list_voices() const {
    std::vector<std::string> descriptions;
    descriptions.reserve(voices_.size());
    for (const auto& [description, token] : voices_) descriptions.push_back(description);
    return descriptions;
}

std::string SAPI5::get_voice() const {
    return object_.get("Voice").as_object().call("GetDescription").as_text();
}

void SAPI5::set_voice(const std::string& value) {
    // Logged before the lookup, so an unknown voice is still recorded.
    log().debug("Setting SAPI5 voice to \"" + value + "\"");
    const Object* token = nullptr;
    for (const auto& [description, voice] : voices_) {
        if (description == value) {
            token = &voice;
            break;
        }
    }
    if (token == nullptr) throw errors::KeyError("'" + value + "'");
    object_.set("Voice", *token);
    object_.set("AudioOutput", object_.get("AudioOutput"));
}

void SAPI5::set_pitch(double value) {
    // decimal_integer throws TypeError for NaN or infinity before pitch_ is assigned, so a
    // rejected value leaves the old pitch in place.
    log().debug("Setting pitch to " + sapi5::decimal_integer(value));
    pitch_ = value;
}

SAPI5::Value SAPI5::get_rate() const { return object_.get("Rate"); }

void SAPI5::set_rate(double value) {
    // The same conversion rejects non-finite values before anything is written to Rate.
    log().debug("Setting rate to " + sapi5::decimal_integer(value));
    object_.set("Rate", number(value));
}

SAPI5::Value SAPI5::get_volume() const { return object_.get("Volume"); }

void SAPI5::set_volume(double value) { object_.set("Volume", number(value)); }

std::optional<bool> SAPI5::speak(const std::string& text, bool interrupt) {
    if (interrupt) silence();
    // Flags 1|8 = 9 make the call asynchronous and read the text as XML, so the pitch element
    // takes effect.
    object_.call("Speak",
                 {sapi5::pitch_markup(pitch_, text), sapi5::SVSFlagsAsync | sapi5::SVSFIsXML});
    return std::nullopt;
}

void SAPI5::silence() {
    // Speaking an empty string with flags 1|2 = 3 purges current and queued speech without adding
    // any.
    object_.call("Speak", {"", sapi5::SVSFlagsAsync | sapi5::SVSFPurgeBeforeSpeak});
}

bool SAPI5::is_active() { return static_cast<bool>(object_); }

}  // namespace vox_relay::outputs
