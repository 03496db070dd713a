// The eSpeak NG functions an EspeakEngine calls: bound from libespeak-ng by
// EspeakEngine::load, or stand-ins that a test hands to the constructor.
#pragma once

// Types only: the library itself is never linked.
#include <espeak-ng/speak_lib.h>

#include "linux_speech/espeak_engine.hpp"

namespace linux_speech {

struct EspeakEngine::Functions {
    decltype(&::espeak_Initialize) initialize = nullptr;
    decltype(&::espeak_Synth) synth = nullptr;
    decltype(&::espeak_Cancel) cancel = nullptr;
    decltype(&::espeak_Synchronize) synchronize = nullptr;
};

}  // namespace linux_speech
