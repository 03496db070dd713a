#include "unicode/utf8_decoding.hpp"

namespace unicode {
namespace {

// The sequence at `i`, as next_code_point reads it; with `surrogates`, the
// three-byte forms of U+D800 to U+DFFF count as well-formed too.
std::optional<char32_t> decode_at(std::string_view text, std::size_t& i, bool surrogates) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t value = 0;
    // The range of the second byte; every later one is 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;                  // no overlong forms
        if (lead == 0xED && !surrogates) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        ++i;
        return std::nullopt;
    }
    if (i + length > text.size()) {
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        const unsigned char from = k == 1 ? low : 0x80, to = k == 1 ? high : 0xBF;
        if (next < from || next > to) {
            ++i;
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += length;
    return value;
}

// The three bytes of a high (second byte A0 to AF) or a low (B0 to BF)
// surrogate start at `at`.
bool encoded_surrogate_at(std::string_view text, std::size_t at, unsigned char second_from) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    return at + 3 <= text.size() && byte(at) == 0xED && byte(at + 1) >= second_from &&
           byte(at + 1) <= second_from + 0x0F && byte(at + 2) >= 0x80 && byte(at + 2) <= 0xBF;
}

constexpr unsigned char kHighSecond = 0xA0, kLowSecond = 0xB0;

}  // namespace

std::optional<char32_t> next_code_point(std::string_view text, std::size_t& i) {
    return decode_at(text, i, false);
}

std::optional<char32_t> next_wtf8_code_point(std::string_view text, std::size_t& i) {
    const std::size_t start = i;
    const std::optional<char32_t> c = decode_at(text, i, true);
    if (!c || *c < 0xD800 || *c > 0xDFFF) return c;
    const bool paired = *c <= 0xDBFF
                            ? encoded_surrogate_at(text, start + 3, kLowSecond)
                            : start >= 3 && encoded_surrogate_at(text, start - 3, kHighSecond);
    if (!paired) return c;
    i = start + 1;
    return std::nullopt;
}

}  // namespace unicode
