/*
 * Opens the library named by kSpeechdLibraryFile and fills a SpeechdLibrary with five of its
 * exports, each looked up by name through the platform's dynamic-library calls. The first missing
 * export stops the load with an AttributeLookupError that names the file and the export.
 */
#include "vox_relay/outputs/speechd_library.hpp"

#include <string>

#include "errors/error_kinds.hpp"
#include "platform/dynamic_library.hpp"

namespace vox_relay::outputs {
namespace {

template <typename Function>
void bind(platform::LibraryHandle library, const char* name, Function& function) {
    void* address = platform::find_export(library, name);
    if (address == nullptr)
        throw errors::AttributeLookupError(std::string(kSpeechdLibraryFile) + " has no " + name);
    // The untyped address becomes the member's function-pointer type; nothing here checks that the
    // export has that signature.
    function = reinterpret_cast<Function>(address);
}

}  // namespace

SpeechdLibrary load_speechd_library() {
    const platform::LibraryHandle library = platform::open_library(kSpeechdLibraryFile);
    SpeechdLibrary functions;
    bind(library, "spd_open2", functions.open2);
    bind(library, "spd_close", functions.close);
    bind(library, "spd_say", functions.say);
    bind(library, "spd_cancel", functions.cancel);
    bind(library, "spd_set_notification_on", functions.set_notification_on);
    return functions;
}

}  // namespace vox_relay::outputs
