#include "linux_speech/espeak_engine.hpp"

#include <string>

#include "errors/error_kinds.hpp"
#include "linux_speech/espeak_functions.hpp"
#include "platform/dynamic_library.hpp"
#include "unicode/utf_conversion.hpp"

namespace linux_speech {
namespace {

std::shared_ptr<EspeakEngine> load_engine() {
    const platform::LibraryHandle library = platform::open_library(kEspeakLibraryFile);
    auto functions = std::make_unique<EspeakEngine::Functions>();
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Initialize", functions->initialize);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Synth", functions->synth);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Cancel", functions->cancel);
    platform::bind_export(library, kEspeakLibraryFile, "espeak_Synchronize",
                          functions->synchronize);
    return EspeakEngine::start(std::move(functions));
}

}  // namespace

std::shared_ptr<EspeakEngine> EspeakEngine::start(std::unique_ptr<Functions> functions) {
    // Asynchronous playback through eSpeak NG's own audio output, so that
    // espeak_Synth returns at once and espeak_Cancel can cut the text off;
    // the default buffer length and data path.
    if (functions->initialize(AUDIO_OUTPUT_PLAYBACK, 0, nullptr, 0) < 0)
        throw errors::RuntimeError("eSpeak NG could not be initialised");
    // eSpeak NG opens the sound device when it plays its first sound. A
    // cancel that comes before that, once the synthesis of the first text has
    // begun, opens the device as well but leaves eSpeak NG believing it is
    // closed: each later text then fails to open it again ("File exists") and
    // nothing is heard for the rest of the run. An empty text, spoken to its
    // end here, plays a few milliseconds of silence and opens the device the
    // ordinary way before any text can be cancelled.
    const espeak_ERROR opened =
        functions->synth("", 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (opened != EE_OK || functions->synchronize() != EE_OK)
        throw errors::RuntimeError("eSpeak NG could not open its sound output");
    return std::make_shared<EspeakEngine>(std::move(functions));
}

EspeakEngine::EspeakEngine(std::unique_ptr<Functions> functions)
    : functions_(std::move(functions)) {}

EspeakEngine::~EspeakEngine() = default;

std::shared_ptr<EspeakEngine> EspeakEngine::load() {
    static std::shared_ptr<EspeakEngine> engine;
    if (!engine) engine = load_engine();
    return engine;
}

void EspeakEngine::synth(const std::string& text) {
    // espeakCHARS_UTF8 promises valid UTF-8.
    const std::string valid = unicode::valid_utf8(text);
    const espeak_ERROR result = functions_->synth(valid.c_str(), valid.size() + 1, 0, POS_CHARACTER,
                                                  0, espeakCHARS_UTF8, nullptr, nullptr);
    if (result != EE_OK)
        throw errors::RuntimeError("eSpeak NG did not take the text (error " +
                                   std::to_string(static_cast<int>(result)) + ")");
}

void EspeakEngine::cancel() { functions_->cancel(); }

}  // namespace linux_speech
