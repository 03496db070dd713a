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

TEST(UtfConversion, MalformedInputBecomesReplacementCharacters) {
    EXPECT_EQ(unicode::utf8_to_utf16("a\xFF"
                                     "b"),
              u"a\uFFFDb");
    EXPECT_EQ(unicode::utf8_to_utf16("\xC3"), u"\uFFFD");            // truncated
    EXPECT_EQ(unicode::utf8_to_utf16("\xC0\xAF"), u"\uFFFD");        // overlong
    EXPECT_EQ(unicode::utf16_to_utf8(u"x\xD800"), "x\xEF\xBF\xBD");  // lone surrogate
}

}  // namespace
