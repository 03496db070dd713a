// The text path of our SSIP client, over a stand-in libspeechd function
// table (no server), with any bytes. Properties: no crash and no exception;
// what reaches spd_say is well-formed UTF-8 (SSIP carries nothing else) and,
// for a well-formed text, the text itself up to its first NUL (a C string
// carries no more).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "linux_speech/ssip_client.hpp"

namespace {

SPDConnection the_connection{};
std::vector<std::string> said;

SPDConnection* fake_open2(const char*, const char*, const char*, SPDConnectionMode,
                          const SPDConnectionAddress*, int, char**) {
    return &the_connection;
}
void fake_close(SPDConnection*) {}
int fake_say(SPDConnection*, SPDPriority, const char* text) {
    said.emplace_back(text);
    return static_cast<int>(said.size());
}
int fake_cancel(SPDConnection*) { return 0; }
int fake_set_notification_on(SPDConnection*, SPDNotification) { return 0; }
// No address to probe: the client takes it as no server listening yet.
SPDConnectionAddress* fake_get_default_address(char**) { return nullptr; }
void fake_free_address(SPDConnectionAddress*) {}

const linux_speech::SpeechdLibrary kLibrary{fake_open2,
                                            fake_close,
                                            fake_say,
                                            fake_cancel,
                                            fake_set_notification_on,
                                            fake_get_default_address,
                                            fake_free_address};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    said.clear();
    {
        linux_speech::SSIPClient client(kLibrary, "fuzz");
        client.speak(text, [](linux_speech::CallbackType) {},
                     {linux_speech::CallbackType::BEGIN, linux_speech::CallbackType::END});
    }
    fuzz::require(said.size() == 1, "one text reaches spd_say");
    fuzz::require(fuzz::is_well_formed_utf8(said[0]), "what reaches spd_say is well-formed UTF-8");
    if (fuzz::is_well_formed_utf8(text))
        fuzz::require(said[0] == text.substr(0, text.find('\0')),
                      "a well-formed text reaches spd_say unchanged");
    return 0;
}
