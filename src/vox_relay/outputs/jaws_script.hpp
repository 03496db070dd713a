// The JAWS script calls the JAWS back-end builds as text for the API
// object's RunFunction: pure text work, the same on every system.
#pragma once

#include <string>

namespace vox_relay::outputs::jaws {

// The call that shows the text on the braille display:
// `BrailleString("` + the text with each '"' turned into '\'' + `")`, so
// that the text cannot end the quoted argument.
std::string braille_string_call(const std::string& text);

}  // namespace vox_relay::outputs::jaws
