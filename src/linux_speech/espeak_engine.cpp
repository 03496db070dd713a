#include "linux_speech/espeak_engine.hpp"

#include <sstream>
#include <string>
#include <utility>
#include <variant>

#include "errors/error_kinds.hpp"
#include "linux_speech/bounded_attempt.hpp"
#include "linux_speech/espeak_functions.hpp"
#include "platform/dynamic_library.hpp"
#include "unicode/utf_conversion.hpp"

namespace linux_speech {
namespace {

using Engine = std::shared_ptr<EspeakEngine>;

Engine load_engine() {
    const platform::LibraryHandle library = platform::open_library(kEspeakLibraryFile);
    auto functions = std::make_unique<EspeakEngine::Functions>();
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Initialize", functions->initialize);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Synth", functions->synth);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Cancel", functions->cancel);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Synchronize",
                          functions->synchronize);
    return EspeakEngine::start(std::move(functions));
}

std::string not_started_text() {
    std::ostringstream text;
    text << "eSpeak NG did not start within "
         << std::chrono::duration<double>(kEspeakStartPatience).count() << " seconds.";
    return text.str();
}

}  // namespace

EspeakNotStarted::EspeakNotStarted() : errors::Error(not_started_text()) {}

Engine EspeakEngine::start(std::unique_ptr<Functions> functions) {
    // Asynchronous playback through eSpeak NG's own audio output, so that
    // espeak_Synth returns at once and espeak_Cancel can cut the text off;
    // the default buffer length and data path. eSpeak NG opens the sound
    // device only when it first plays a sound.
    if (functions->initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) < 0)
        throw errors::RuntimeError("eSpeak NG could not be initialised");
    return std::make_shared<EspeakEngine>(std::move(functions));
}

EspeakEngine::EspeakEngine(std::unique_ptr<Functions> functions)
    : functions_(std::move(functions)) {}

EspeakEngine::~EspeakEngine() = default;

Engine EspeakEngine::load() {
    static Engine engine;
    static bool given_up = false;
    if (engine) return engine;
    if (given_up) throw EspeakNotStarted();
    const constexpr std::chrono::milliseconds patience = kEspeakStartPatience;
    // A load given up on, by the deadline or by Ctrl+C, is never used, nor
    // is another begun beside it.
    std::variant<Engine, GivenUp> loaded;
    try {
        loaded = attempt_within<Engine>(
            {patience, patience}, [](const std::function<void()>&) { return load_engine(); },
            [](Engine&) {});
    } catch (const errors::Interrupted&) {
        given_up = true;
        throw;
    }
    if (std::holds_alternative<GivenUp>(loaded)) {
        given_up = true;
        throw EspeakNotStarted();
    }
    engine = std::get<Engine>(std::move(loaded));
    return engine;
}

void EspeakEngine::open_sound_output() {
    if (sound_output_open_) return;
    // A cancel that comes after eSpeak NG has begun its first text but before
    // that text's first sound opens the device as well, yet leaves eSpeak NG
    // believing it is closed: each later text then fails to open it again
    // ("File exists") and nothing is heard for the rest of the run. An empty
    // text, spoken to its end, plays a few milliseconds of silence and opens
    // the device the ordinary way before anything can be cancelled. Until
    // then no sound device is touched; a device whose opening blocks holds
    // this call.
    const espeak_ERROR opened =
        functions_->synth("", 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (opened != EE_OK || functions_->synchronize() != EE_OK)
        throw errors::RuntimeError("eSpeak NG could not open its sound output");
    sound_output_open_ = true;
}

void EspeakEngine::synth(const std::string& text) {
    open_sound_output();
    // espeakCHARS_UTF8 promises valid UTF-8.
    const std::string valid = unicode::valid_utf8(text);
    const espeak_ERROR result = functions_->synth(valid.c_str(), valid.size() + 1, 0, POS_CHARACTER,
                                                  0, espeakCHARS_UTF8, nullptr, nullptr);
    if (result != EE_OK)
        throw errors::RuntimeError("eSpeak NG did not take the text (error " +
                                   std::to_string(static_cast<int>(result)) + ")");
}

void EspeakEngine::cancel() {
    open_sound_output();
    functions_->cancel();
}

}  // namespace linux_speech
