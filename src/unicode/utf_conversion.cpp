/*
 * Converts text between UTF-8, WTF-8 and UTF-16 by decoding one code point at a time with the
 * utf8_decoding.hpp readers, then encoding it again. Two private loops do the work. to_utf16 takes
 * the reader as a function pointer, so strict text and WTF-8 paths share one loop. to_utf8 takes
 * what a lone surrogate becomes: U+FFFD for text, or nothing, which keeps the surrogate for paths.
 * displayable_utf8 chains the WTF-8 reader with the strict writer.
 */
#include "unicode/utf_conversion.hpp"

#include <optional>

#include "unicode/utf8_decoding.hpp"

namespace unicode {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Picks the shortest form by the value's range: U+00E9 gives C3 A9. A surrogate value gets its own
// three bytes (U+D800 gives ED A0 80), which is the spelling WTF-8 needs.
void encode_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void encode_utf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // For U+1F600, v is 0xF600, giving the pair D83D DE00.
        const char32_t v = c - 0x10000;
        out += static_cast<char16_t>(0xD800 + (v >> 10));
        out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
}

// `text` read by `next` (next_code_point or next_wtf8_code_point), each bad
// byte one U+FFFD.
std::u16string to_utf16(std::string_view text,
                        std::optional<char32_t> (*next)(std::string_view, std::size_t&)) {
    std::u16string out;
    // Each bad byte gives one unit and each n-byte sequence at most two, so the result never has
    // more units than the input has bytes.
    out.reserve(text.size());
    // Every call of `next` moves `i` past at least one byte, so the loop ends.
    for (std::size_t i = 0; i < text.size();)
        encode_utf16(next(text, i).value_or(kReplacement), out);
    return out;
}

// `text` written as UTF-8; a lone surrogate is `lone_surrogate` (U+FFFD) or,
// when that is nothing, its own code point's three bytes.
std::string to_utf8(std::u16string_view text, std::optional<char32_t> lone_surrogate) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        // A high unit directly followed by a low unit is one character. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = U+1F600, and the extra increment skips the low unit.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            encode_utf8(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            encode_utf8(lone_surrogate.value_or(unit), out);
        } else {
            encode_utf8(unit, out);
        }
    }
    return out;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) { return to_utf16(text, next_code_point); }

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A well-formed sequence is copied from the input byte for byte, so valid input comes back
        // unchanged.
        const std::size_t start = i;
        if (next_code_point(text, i))
            out.append(text.substr(start, i - start));
        else
            encode_utf8(kReplacement, out);
    }
    return out;
}

std::string utf16_to_utf8(std::u16string_view text) { return to_utf8(text, kReplacement); }

std::string utf16_to_wtf8(std::u16string_view text) { return to_utf8(text, std::nullopt); }

std::u16string wtf8_to_utf16(std::string_view text) { return to_utf16(text, next_wtf8_code_point); }

// The reader keeps a lone surrogate's three bytes as one unit, which the writer then turns into a
// single U+FFFD.
std::string displayable_utf8(std::string_view text) { return utf16_to_utf8(wtf8_to_utf16(text)); }

}  // namespace unicode
