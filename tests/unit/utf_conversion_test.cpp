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

// Paths: WTF-8. Each case one UTF-16 text and its WTF-8 bytes, both written
// out by hand; the conversion is exact both ways.
struct Wtf8Case {
    const char* what;
    std::u16string wide;
    std::string wtf8;
};

const Wtf8Case kWtf8[] = {
    {"a lone high surrogate", u"a\xD800", "a\xED\xA0\x80"},
    {"a lone low surrogate", u"\xDC00z", "\xED\xB0\x80z"},
    {"the highest high and low surrogates", u"\xDBFF-\xDFFF", "\xED\xAF\xBF-\xED\xBF\xBF"},
    {"a low surrogate before a high one (no pair)", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
    {"two high surrogates", u"\xD834\xD834", "\xED\xA0\xB4\xED\xA0\xB4"},
    {"a pair, then a high surrogate alone", u"\xD834\xDD1E\xD834", "\xF0\x9D\x84\x9E\xED\xA0\xB4"},
    {"a pair stays one four-byte character", u"\xD834\xDD1E", "\xF0\x9D\x84\x9E"},
    {"a folder of a path", u"C:\\Zo\u00EB\\a\xDC01\\x.dll", "C:\\Zo\xC3\xAB\\a\xED\xB0\x81\\x.dll"},
    {"no surrogate at all", u"caf\u00E9 \u4E2D", "caf\xC3\xA9 \xE4\xB8\xAD"},
    {"nothing", u"", ""},
};

TEST(Wtf8, KeepsEachLoneSurrogateBothWays) {
    for (const auto& c : kWtf8) {
        EXPECT_EQ(unicode::utf16_to_wtf8(c.wide), c.wtf8) << c.what;
        EXPECT_EQ(unicode::wtf8_to_utf16(c.wtf8), c.wide) << c.what;
    }
}

TEST(Wtf8, TextConversionsStillReplaceLoneSurrogates) {
    EXPECT_EQ(unicode::utf16_to_utf8(u"a\xD800z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(unicode::utf8_to_utf16("a\xED\xA0\x80z"), u"a\uFFFD\uFFFD\uFFFDz");
}

TEST(Wtf8, WhatIsNotWtf8BecomesOneReplacementCharacterPerByte) {
    // Every malformed case of UTF-8 but the encoded surrogate is malformed
    // WTF-8 too, with the same replacement.
    for (const auto& c : kMalformed) {
        if (c.text == "\xED\xA0\x80") continue;
        EXPECT_EQ(unicode::wtf8_to_utf16(c.text), c.wide) << c.what;
    }
    const MalformedCase not_wtf8[] = {
        // U+1D11E is F0 9D 84 9E; its two surrogates in three bytes each are
        // not its WTF-8, and are not read as a pair or as two lone ones.
        {"a high and a low surrogate in three bytes each", "\xED\xA0\xB4\xED\xB4\x9E",
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"the same between text", "x\xED\xAF\xBF\xED\xBF\xBFy",
         u"x\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDy"},
        {"after a lone low surrogate", "\xED\xB0\x80\xED\xA0\x80\xED\xB0\x80",
         u"\xDC00\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a surrogate cut short", "\xED\xA0", u"\uFFFD\uFFFD"},
        {"a surrogate cut short before a low one", "\xED\xA0\xED\xB0\x80", u"\uFFFD\uFFFD\xDC00"},
        {"a surrogate's bytes out of range", "\xED\xC0\x80", u"\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : not_wtf8) EXPECT_EQ(unicode::wtf8_to_utf16(c.text), c.wide) << c.what;
}

TEST(Wtf8, DisplayableTextShowsEachLoneSurrogateAsOneReplacementCharacter) {
    // U+FFFD in UTF-8 is EF BF BD.
    const std::pair<std::string, std::string> cases[] = {
        {"cannot load library 'C:\\a\xED\xA0\x80z\\x.dll': gone",
         "cannot load library 'C:\\a\xEF\xBF\xBDz\\x.dll': gone"},
        {"\xED\xB0\x80\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
        {"\xED\xA0\xB4\xED\xB4\x9E",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"caf\xC3\xA9 \xF0\x9D\x84\x9E", "caf\xC3\xA9 \xF0\x9D\x84\x9E"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(unicode::displayable_utf8(text), shown);
}

}  // namespace
