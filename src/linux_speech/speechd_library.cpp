/*
 * Opens libspeechd.so.2 and binds each of the seven members of SpeechdLibrary to the library
 * export of the matching name, returning the filled table by value.
 */
#include "linux_speech/speechd_library.hpp"

#include "platform/dynamic_library.hpp"

namespace linux_speech {

SpeechdLibrary load_speechd_library() {
    const platform::LibraryHandle library = platform::open_library(kSpeechdLibraryFile);
    SpeechdLibrary functions;
    // Binding goes in member order; the first export that cannot be found ends the load with the
    // exception bind_export raises, so no partly filled table is returned.
    platform::bind_export(library, kSpeechdLibraryFile, "spd_open2", functions.open2);
    platform::bind_export(library, kSpeechdLibraryFile, "spd_close", functions.close);
    platform::bind_export(library, kSpeechdLibraryFile, "spd_say", functions.say);
    platform::bind_export(library, kSpeechdLibraryFile, "spd_cancel", functions.cancel);
    platform::bind_export(library, kSpeechdLibraryFile, "spd_set_notification_on",
                          functions.set_notification_on);
    platform::bind_export(library, kSpeechdLibraryFile, "spd_get_default_address",
                          functions.get_default_address);
    platform::bind_export(library, kSpeechdLibraryFile, "SPDConnectionAddress__free",
                          functions.free_address);
    return functions;
}

}  // namespace linux_speech
