#include <gtest/gtest.h>

#include "unicode/code_page_932.hpp"

namespace {

using unicode::utf8_to_cp932;

struct Case {
    std::string text;
    std::string bytes;
};

// Expected bytes from the Shift-JIS tables with Microsoft's extensions.
TEST(CodePage932, EncodesCharactersTheCodePageHolds) {
    const Case cases[] = {
        {"101, 200", "101, 200"},
        {"", ""},
        {"\\~", "\\~"},                        // 0x5C and 0x7E stay themselves
        {"\u3042", "\x82\xA0"},                // あ
        {"\u6F22\u5B57", "\x8A\xBF\x8E\x9A"},  // 漢字
        {"\uFF71", "\xB1"},                    // half-width katakana ｱ: one byte
        {"\u2460", "\x87\x40"},                // ① (NEC special characters)
        {"\u2170", "\xFA\x40"},                // ⅰ (IBM extensions)
        {"\uFF5E", "\x81\x60"},                // fullwidth tilde, Microsoft's wave dash
        {"\uFFE2", "\x81\xCA"},                // fullwidth not sign
        {"\uE000", "\xF0\x40"},                // first user-defined character
        {"\u0080", "\x80"},                    // Windows' single bytes
        {"\uF8F0\uF8F1\uF8F3", "\xA0\xFD\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp932(c.text), c.bytes) << c.text;
}

TEST(CodePage932, EachCharacterItCannotHoldBecomesOneQuestionMark) {
    const Case cases[] = {
        {"\U0001F600", "?"},  // outside the BMP: two UTF-16 units, one "?"
        {"a\U0001F600\U0001F600b", "a??b"},
        {"\u00E9", "?"},  // é: no best fit to e
        {"\u00A5", "?"},  // yen sign: no best fit to 0x5C
        {"\u203E", "?"},  // overline: no best fit to 0x7E
        {"\u301C", "?"},  // JIS wave dash: Microsoft's table has U+FF5E instead
        {"\u2212", "?"},  // minus sign: Microsoft's table has U+FF0D instead
        {"\U000E0001", "?"},
        {"\U0010FFFF", "?"},
        {"\u4E00\u00E9\u4E00", "\x88\xEA?\x88\xEA"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp932(c.text), c.bytes) << c.text;
}

TEST(CodePage932, EachByteThatIsNotUtf8BecomesOneQuestionMark) {
    const Case cases[] = {
        {"\xFF", "?"},
        {"1\x80z", "1?z"},        // lone continuation byte
        {"\xC0\x80", "??"},       // overlong NUL
        {"\xC1\xBF", "??"},       // overlong
        {"\xE0\x80\xAF", "???"},  // overlong
        {"\xE3\x81", "??"},       // あ cut short at the end
        {"\xE3\x81z", "??z"},     // あ cut short before a letter
        {"\xE3\xE3\x81\x82", "?\x82\xA0"},
        {"\xED\xA0\x80", "???"},       // a surrogate
        {"\xF4\x90\x80\x80", "????"},  // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", "?????"},
        {"\xF0\x9F\x98", "???"},                           // an emoji cut short
        {std::string("1\0z", 3), std::string("1\0z", 3)},  // NUL is valid UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_to_cp932(c.text), c.bytes) << c.bytes;
}

}  // namespace
