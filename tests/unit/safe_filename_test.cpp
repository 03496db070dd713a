#include <gtest/gtest.h>

#include <string>

#include "hostkit/paths.hpp"

namespace {

using hostkit::paths::SAFE_FILE_CHARS;
using hostkit::paths::safe_filename;

TEST(SafeFilename, SafeFileCharsAreThe22OthersAllowed) {
    EXPECT_EQ(SAFE_FILE_CHARS, "'-_.()[]{}!@#$%^&+=`~ ");
    EXPECT_EQ(SAFE_FILE_CHARS.size(), 22u);
    // Every one of them passes, and so does the whole set once its ends are
    // no longer spaces or full stops.
    EXPECT_EQ(safe_filename("x'-_.()[]{}!@#$%^&+=`~ x"), "x'-_.()[]{}!@#$%^&+=`~ x");
}

TEST(SafeFilename, KeepsLettersNumbersAndSafeCharactersDropsTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a:b?c|d", "abcd"},
        {"a/b\\c*d\"e<f>g,h;i\tj\nk", "abcdefghijk"},
        {"ctrl\x01\x1f\x7f", "ctrl"},
        // Letters and digits of any script, precomposed accents included.
        {"Zo\xC3\xAB \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x96\x87\xE6\xA1\xA3",
         "Zo\xC3\xAB \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "
         "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x96\x87\xE6\xA1\xA3"},
        // A combining diaeresis (Mn) goes, the letter it was on stays.
        {"Zoe\xCC\x88", "Zoe"},
        // Numbers: superscript two, one half, Roman numeral twelve, Arabic-Indic three.
        {"x\xC2\xB2 \xC2\xBD \xE2\x85\xAB \xD9\xA3", "x\xC2\xB2 \xC2\xBD \xE2\x85\xAB \xD9\xA3"},
        // Beyond the BMP: a mathematical bold A (Lu) stays, a folder symbol (So) goes.
        {"\xF0\x9D\x90\x80\xF0\x9F\x93\x81", "\xF0\x9D\x90\x80"},
        // Modifier letters (Lm: the prolonged sound mark of katakana "data")
        // and titlecase letters (Lt: U+01C5) are letters as well.
        {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xC7\x85",
         "\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF \xC7\x85"},
        // Only ASCII characters can be safe characters: a dagger (U+2020) and
        // a right-to-left override (U+202E), whose low bytes are a space and
        // a full stop, are dropped.
        {"report\xE2\x80\xA0"
         "a\xE2\x80\xAE"
         "txt.exe",
         "reportatxt.exe"},
        // A no-break space and an en dash are neither letters nor safe characters.
        {"a\xC2\xA0"
         "b\xE2\x80\x93"
         "c",
         "abc"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safe_filename(name), expected) << name;
}

TEST(SafeFilename, StripsSpacesAndFullStopsFromTheEndsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  ..My report.txt..  ", "My report.txt"},
        {". .x. .", "x"},
        {"a . b", "a . b"},
        {" . . ", ""},
        {"...", ""},
        {"", ""},
        {"/\\:*?\"<>|", ""},
        {" :/ . ", ""},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safe_filename(name), expected) << name;
}

TEST(SafeFilename, DropsEveryByteThatIsNotValidUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\xFF"
         "b",
         "ab"},
        {"a\xC3(b", "a(b"},  // a lead byte without its continuation
        {"a\x80\xBF"
         "b",
         "ab"},                // lone continuation bytes
        {"ab\xE2\x82", "ab"},  // cut off at the end
        {"a\xED\xA0\x80"
         "b",
         "ab"},  // an encoded surrogate
        {"a\xC0\xAF"
         "b",
         "ab"},  // an overlong slash
        {"a\xF4\x90\x80\x80"
         "b",
         "ab"},  // beyond U+10FFFF
        {"a\xEF\xBF\xBD"
         "b",
         "ab"},  // U+FFFD itself is no letter either
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(safe_filename(name), expected);
}

TEST(SafeFilename, ANumberGivesItsDecimalDigits) {
    EXPECT_EQ(safe_filename(2024), "2024");
    EXPECT_EQ(safe_filename(-7), "-7");
    EXPECT_EQ(safe_filename(0ULL), "0");
}

}  // namespace
