/*
 * For example, the text say "hi" becomes BrailleString("say 'hi'").
 */
#include "vox_relay/outputs/jaws_script.hpp"

namespace vox_relay::outputs::jaws {

std::string braille_string_call(const std::string& text) {
    std::string quoted = text;
    for (char& c : quoted)
        if (c == '"') c = '\'';
    return "BrailleString(\"" + quoted + "\")";
}

}  // namespace vox_relay::outputs::jaws
