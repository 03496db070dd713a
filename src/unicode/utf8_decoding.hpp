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

// The same for WTF-8, the form a path's UTF-16 takes when it may hold a lone
// surrogate: a well-formed UTF-8 sequence, or the three bytes ED A0 80 to
// ED BF BF that stand for one surrogate code unit (U+D800 to U+DFFF) on its
// own. A high surrogate's three bytes directly followed by a low
// surrogate's are not WTF-8 (that character is written in its four-byte
// UTF-8 form), so neither of the two is taken: all six bytes are bad bytes,
// and each text of UTF-16 has exactly one WTF-8 spelling.
std::optional<char32_t> next_wtf8_code_point(std::string_view text, std::size_t& i);

}  // namespace unicode
