// The Speech Dispatcher client library (libspeechd), loaded at run time.
#pragma once

#include <cstddef>

// Types only: the library itself is never linked.
#include <speech-dispatcher/libspeechd.h>

namespace linux_speech {

struct SpeechdLibrary {
    decltype(&::spd_open2) open2 = nullptr;
    decltype(&::spd_close) close = nullptr;
    decltype(&::spd_say) say = nullptr;
    decltype(&::spd_cancel) cancel = nullptr;
    decltype(&::spd_set_notification_on) set_notification_on = nullptr;
    decltype(&::spd_get_default_address) get_default_address = nullptr;
    decltype(&::SPDConnectionAddress__free) free_address = nullptr;
};

inline constexpr const char* kSpeechdLibraryFile = "libspeechd.so.2";

// Loads libspeechd and finds the functions used. Throws errors::OSError when
// the library cannot be loaded and errors::AttributeLookupError when it lacks
// one of them.
SpeechdLibrary load_speechd_library();

}  // namespace linux_speech
