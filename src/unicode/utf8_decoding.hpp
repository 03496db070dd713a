// Reading UTF-8 one code point at a time, strictly: the well-formed sequences
// of the Unicode standard only (no overlong forms, no surrogates, nothing
// above U+10FFFF). A byte that starts no well-formed sequence is one bad byte
// of its own, so every converter replaces malformed input byte by byte: a
// truncated "E4 B8" is two bad bytes, and the byte after a bad one is read
// afresh, so that no well-formed character is ever swallowed.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace unicode {

// The well-formed UTF-8 sequence at `i` (i < text.size()), decoded, with `i`
// moved past it; or nothing, with `i` moved past the one byte that starts no
// such sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i);

}  // namespace unicode
