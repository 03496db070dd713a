#include <gtest/gtest.h>

#include "unicode/utf_conversion.hpp"

namespace {

TEST(UtfConversion, RoundTripsAcrossThePlanes) {
    for (const std::string text :
         {"", "101, 200", "-1280, 35", "caf\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x94\x8A speaker"}) {
        EXPECT_EQ(unicode::utf16_to_utf8(unicode::utf8_to_utf16(text)), text);
    }
    EXPECT_EQ(unicode::utf8_to_utf16("\xF0\x9F\x94\x8A"), u"\U0001F50A");
}

// Each byte that is not part of a well-formed sequence (Unicode's table of
// well-formed byte sequences) is one bad byte and one U+FFFD; the byte after
// it is read afresh.
struct MalformedCase {
    const char* what;
    std::string text;
    std::u16string wide;
};

const MalformedCase kMalformed[] = {
    {"a byte no sequence starts with",
     "a\xFF"
     "b",
     u"a\uFFFDb"},
    {"a lone continuation byte", "\x80x", u"\uFFFDx"},
    {"a truncated two-byte sequence", "\xC3", u"\uFFFD"},
    {"a truncated three-byte sequence", "\xE4\xB8", u"\uFFFD\uFFFD"},
    {"a truncated sequence before ASCII",
     "\xE2\x82("
     "c",
     u"\uFFFD\uFFFD(c"},
    {"a truncated sequence before a character", "\xE4\xB8\xE4\xB8\xAD", u"\uFFFD\uFFFD\u4E2D"},
    {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
    {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"a five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
};

TEST(UtfConversion, EachBadByteBecomesOneReplacementCharacter) {
    for (const auto& c : kMalformed) EXPECT_EQ(unicode::utf8_to_utf16(c.text), c.wide) << c.what;
    EXPECT_EQ(unicode::utf16_to_utf8(u"x\xD800"), "x\xEF\xBF\xBD");  // lone surrogate
}

TEST(UtfConversion, ValidUtf8ReplacesEachBadByteAndKeepsTheRest) {
    for (const auto& c : kMalformed) {
        // U+FFFD in UTF-8 is EF BF BD.
        std::string expected;
        for (const char16_t unit : c.wide)
            expected += unit == 0xFFFD ? std::string("\xEF\xBF\xBD")
                                       : unicode::utf16_to_utf8(std::u16string(1, unit));
        EXPECT_EQ(unicode::valid_utf8(c.text), expected) << c.what;
    }
    for (const std::string& text :
         {std::string(), std::string("101, 200"), std::string("nul\0inside", 11),
          std::string("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x94\x8A \xEF\xBF\xBD")})
        EXPECT_EQ(unicode::valid_utf8(text), text);
}

}  // namespace
