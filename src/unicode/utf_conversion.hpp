// UTF-8 <-> UTF-16 conversion at the edges where text meets Windows-style APIs.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

// Malformed input sequences become U+FFFD; nothing is dropped silently.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace unicode
