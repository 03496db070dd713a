// The text path of the eSpeak NG engine, over stand-in library functions,
// with any bytes. Properties: no crash and no exception; what reaches
// espeak_Synth with espeakCHARS_UTF8 is well-formed UTF-8 whose size counts
// its terminator, and for a well-formed text the text itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_check.hpp"
#include "linux_speech/espeak_functions.hpp"

namespace {

std::string synthesised;
bool size_fits = false;
bool flags_say_utf8 = false;

espeak_ERROR fake_synth(const void* text, size_t size, unsigned int, espeak_POSITION_TYPE,
                        unsigned int, unsigned int flags, unsigned int*, void*) {
    const auto* chars = static_cast<const char*>(text);
    synthesised.assign(chars, size > 0 ? size - 1 : 0);
    size_fits = size > 0 && chars[size - 1] == '\0';
    flags_say_utf8 = (flags & espeakCHARS_UTF8) == espeakCHARS_UTF8;
    return EE_OK;
}

// The empty text that opens the sound output before the first one.
espeak_ERROR fake_synchronize() { return EE_OK; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static linux_speech::EspeakEngine engine = [] {
        auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
        functions->synth = fake_synth;
        functions->synchronize = fake_synchronize;
        return linux_speech::EspeakEngine(std::move(functions));
    }();
    const std::string text = fuzz::text_of(data, size);
    engine.synth(text);
    fuzz::require(size_fits, "the size counts the text and its terminator");
    fuzz::require(flags_say_utf8, "the text is marked as UTF-8");
    fuzz::require(fuzz::is_well_formed_utf8(synthesised), "what reaches eSpeak NG is well-formed");
    if (fuzz::is_well_formed_utf8(text))
        fuzz::require(synthesised == text, "a well-formed text reaches eSpeak NG unchanged");
    return 0;
}
