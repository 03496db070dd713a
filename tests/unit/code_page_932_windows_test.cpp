// The code page 932 encoder against Windows' own converter, over every
// Unicode scalar value: WideCharToMultiByte without best-fit substitutes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "unicode/code_page_932.hpp"

namespace {

std::string utf8(char32_t c) {
    std::string out;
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
    return out;
}

std::string windows_cp932(char32_t c) {
    const wchar_t wide = static_cast<wchar_t>(c);
    char out[8];
    const int length = ::WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, &wide, 1, out, sizeof out,
                                             nullptr, nullptr);
    return std::string(out, length > 0 ? length : 0);
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) out += {digits[b >> 4], digits[b & 0xF]};
    return out;
}

TEST(CodePage932, AgreesWithWindowsOverEveryCodePoint) {
    ASSERT_TRUE(::IsValidCodePage(932)) << "this system has no code page 932";
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        // Code page 932 holds nothing beyond the BMP. Windows writes one "?"
        // per UTF-16 unit for such a character; the encoder writes one.
        const std::string expected = c < 0x10000 ? windows_cp932(c) : "?";
        const std::string actual = unicode::utf8_to_cp932(utf8(c));
        if (actual != expected && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": got " << hex(actual)
                          << ", expected " << hex(expected);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
