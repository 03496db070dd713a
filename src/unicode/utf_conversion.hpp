// UTF-8 <-> UTF-16 conversion at the edges where text meets Windows-style APIs.
#pragma once

#include <string>
#include <string_view>

namespace unicode {

// Each byte of `text` that is not part of well-formed UTF-8 becomes one
// U+FFFD (a truncated "E4 B8" gives two), as in utf8_to_cp932's one "?" per
// bad byte; nothing is dropped silently and nothing throws.
std::u16string utf8_to_utf16(std::string_view text);
// `text` with each such bad byte replaced by U+FFFD ("EF BF BD"): valid
// UTF-8, for the engines that take UTF-8. Valid input comes back unchanged.
std::string valid_utf8(std::string_view text);
// A lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);

}  // namespace unicode
