// The text the VoiceOver bridge hands to osascript as an argument, with any
// bytes. Properties: no crash and no exception; the argument is well-formed
// UTF-8 without NUL (a C string argument carries all of it); a well-formed
// text without NUL is handed over unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "macos_speech/apple_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    const std::string argument = macos_speech::argument_text(text);
    fuzz::require(fuzz::is_well_formed_utf8(argument), "the argument is well-formed UTF-8");
    fuzz::require(argument.find('\0') == std::string::npos, "the argument holds no NUL");
    if (fuzz::is_well_formed_utf8(text) && text.find('\0') == std::string::npos)
        fuzz::require(argument == text, "well-formed text is handed over unchanged");
    return 0;
}
