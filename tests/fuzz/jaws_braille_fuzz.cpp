// The JAWS BrailleString call, with any bytes as the text. Properties: no
// crash and no exception; the call is exactly `BrailleString("` + an
// argument + `")`; the argument holds no '"', has the text's length, and is
// the text with each '"' as '\'' and every other byte as it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "vox_relay/outputs/jaws_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::text_of(data, size);
    const std::string call = vox_relay::outputs::jaws::braille_string_call(text);
    const std::string_view view = call;

    constexpr std::string_view kOpen = "BrailleString(\"";
    constexpr std::string_view kClose = "\")";
    fuzz::require(view.size() >= kOpen.size() + kClose.size() && view.starts_with(kOpen) &&
                      view.ends_with(kClose),
                  "the call is BrailleString(\"...\")");
    const std::string_view argument =
        view.substr(kOpen.size(), view.size() - kOpen.size() - kClose.size());
    fuzz::require(argument.find('"') == std::string_view::npos, "the argument holds no '\"'");
    fuzz::require(argument.size() == text.size(), "the argument has the text's length");
    for (std::size_t i = 0; i < text.size(); ++i)
        fuzz::require(argument[i] == (text[i] == '"' ? '\'' : text[i]),
                      "each '\"' of the text is '\\'' in the argument, every other byte itself");
    return 0;
}
