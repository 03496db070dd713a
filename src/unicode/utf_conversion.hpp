// UTF-8 <-> UTF-16 conversion at the edges where text meets Windows-style APIs.
//
// Two kinds of conversion, for two kinds of string:
// - Text (speech, braille, names, messages): strict UTF-8. What cannot be
//   said in it (a bad byte, a lone surrogate) becomes U+FFFD.
// - Paths: WTF-8 both ways (the utf8_path functions use these). A Windows
//   file name is any sequence of UTF-16 units and may hold a lone surrogate;
//   WTF-8 keeps it, so that a path read from Windows comes back as exactly
//   the path it was. For every other path WTF-8 is plain UTF-8.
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

// A path's UTF-16 as WTF-8: UTF-8, with each lone surrogate written as the
// three bytes UTF-8 would give its code point (U+D800 is ED A0 80, U+DFFF
// ED BF BF). A surrogate pair is one character, in four bytes. Exact: every
// text comes back whole through wtf8_to_utf16.
std::string utf16_to_wtf8(std::u16string_view text);
// WTF-8 back to the path's UTF-16: a lone surrogate's three bytes become that
// unit again. Every other byte that is not well-formed UTF-8 becomes one
// U+FFFD, as in utf8_to_utf16, and so does each byte of a high surrogate's
// three bytes directly followed by a low surrogate's (not WTF-8: only
// utf16_to_wtf8's spelling of a text is read back).
std::u16string wtf8_to_utf16(std::string_view text);
// Text that may hold a path's WTF-8 (an error message naming a file), made
// valid UTF-8 to be shown: each lone surrogate becomes one U+FFFD, as the
// path's UTF-16 would show it, and every other bad byte one U+FFFD.
std::string displayable_utf8(std::string_view text);

}  // namespace unicode
