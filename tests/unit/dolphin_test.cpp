/*
 * Tests the Dolphin back-end against a fake of its library. FakeReader sets the value the fake's
 * DolAccess_GetSystem returns and logs each library call in order, and LoadedDolphin loads that
 * fake whatever the word size of the test. The tests fix the class settings, which system values
 * count as active, and the size sent with each command. They also check the order of silencing,
 * activity checks and commands, both when called directly and through Auto. A plain Dolphin, which
 * names only a 32-bit library, shows how the back-end behaves when nothing is loaded.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_reader.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/dolphin.hpp"
#include "vox_relay/outputs/output_class.hpp"

namespace {

using nativegate::ArgType;
using test_support::FakeReader;
using vox_relay::outputs::Dolphin;
using Lines = std::vector<std::string>;

// Given a name, the array can be used as LoadedFrom's template argument.
constexpr char kLibrary[] = "dolapi.dll";
// Dolphin over its fake, loaded whatever the word size of the test.
using LoadedDolphin = test_support::LoadedFrom<Dolphin, kLibrary>;

constexpr int kActive = 1;
constexpr int kInactive = 0;

TEST(DolphinBackend, Settings) {
    const auto& s = Dolphin::class_settings();
    EXPECT_EQ(s.name, "Dolphin");
    EXPECT_EQ(s.lib32, "dolapi.dll");
    EXPECT_FALSE(s.lib64.has_value());
    EXPECT_EQ(s.priority, 100);
    EXPECT_FALSE(s.cdll);
    using Entry = std::pair<std::string, std::vector<ArgType>>;
    EXPECT_EQ(s.argtypes, (std::vector<Entry>{{"DolAccess_Command",
                                               {ArgType::WideString, ArgType::CInt, ArgType::CInt}},
                                              {"DolAccess_Action", {ArgType::CInt}}}));
}

// Only the values 1, 4 and 8 mean active. 12 is inactive even though it combines 4 and 8, so the
// value is compared exactly rather than tested bit by bit.
TEST(DolphinBackend, ActiveOnlyForSystemsOneFourAndEight) {
    FakeReader fake("FAKE_DOLPHIN");
    LoadedDolphin dolphin;
    for (const auto& [system, active] : {std::pair{1, true},
                                         {4, true},
                                         {8, true},
                                         {0, false},
                                         {2, false},
                                         {3, false},
                                         {5, false},
                                         {12, false},
                                         {-1, false}}) {
        fake.set("SYSTEM", system);
        EXPECT_EQ(dolphin.is_active(), active) << "DolAccess_GetSystem returned " << system;
    }
}

// The size argument is two per character plus two, counted in code points after UTF-8 decoding.
// For example, "101, 200" has 8 characters and gives 18, the empty string gives 2, one emoji gives
// 4 although it takes two 16-bit units, and "a😀b" gives 8. Every speak first calls
// DolAccess_GetSystem.
TEST(DolphinBackend, CommandSizeIsTwoPerCharacterPlusTwo) {
    FakeReader fake("FAKE_DOLPHIN");
    fake.set("SYSTEM", kActive);
    LoadedDolphin dolphin;
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"101, 200", R"(DolAccess_Command "101, 200" 18 1)"},
        {"", R"(DolAccess_Command "" 2 1)"},
        {"\u3042\u3044", "DolAccess_Command \"\u3042\u3044\" 6 1"},
        // Two 16-bit units, one character.
        {"\U0001F600", "DolAccess_Command \"\U0001F600\" 4 1"},
        {"a\U0001F600b", "DolAccess_Command \"a\U0001F600b\" 8 1"},
        // A byte that is not UTF-8 reaches Dolphin as one U+FFFD.
        {"\xFF", "DolAccess_Command \"\uFFFD\" 4 1"},
    };
    for (const auto& c : cases) {
        fake.forget_calls();
        dolphin.speak(c.text);
        EXPECT_EQ(fake.calls(), (Lines{"DolAccess_GetSystem", c.logged})) << c.logged;
    }
}

// An interrupting speak sends Action 141 before the activity check, even when Dolphin is inactive.
// A plain speak while inactive makes only the check, and silence sends 141 without any check.
TEST(DolphinBackend, InterruptSilencesBeforeTheActivityTest) {
    FakeReader fake("FAKE_DOLPHIN");
    LoadedDolphin dolphin;
    fake.set("SYSTEM", kInactive);
    dolphin.speak("not spoken", true);
    dolphin.speak("not spoken either");
    fake.set("SYSTEM", kActive);
    dolphin.speak("x", true);
    dolphin.speak("y");
    dolphin.silence();
    EXPECT_EQ(fake.calls(), (Lines{"DolAccess_Action 141", "DolAccess_GetSystem",  //
                                   "DolAccess_GetSystem",                          //
                                   "DolAccess_Action 141", "DolAccess_GetSystem",
                                   R"(DolAccess_Command "x" 4 1)",  //
                                   "DolAccess_GetSystem", R"(DolAccess_Command "y" 4 1)",
                                   "DolAccess_Action 141"}));
}

// Auto's choice of output, then the interrupting speak, make three calls in turn: an activity
// check, a silence, and a second check before the command.
TEST(DolphinBackend, AutoAsksSilencesAsksAgainThenSpeaks) {
    FakeReader fake("FAKE_DOLPHIN");
    fake.set("SYSTEM", 4);
    vox_relay::outputs::Auto speech({vox_relay::outputs::output_class<LoadedDolphin>()});
    speech.speak("101, 200", true);
    EXPECT_EQ(fake.calls(), (Lines{"DolAccess_GetSystem", "DolAccess_Action 141",
                                   "DolAccess_GetSystem", R"(DolAccess_Command "101, 200" 18 1)"}));
}

// braille answers false without calling the library at all, not even DolAccess_GetSystem.
TEST(DolphinBackend, HasNoBrailleOfItsOwn) {
    FakeReader fake("FAKE_DOLPHIN");
    fake.set("SYSTEM", kActive);
    LoadedDolphin dolphin;
    EXPECT_EQ(dolphin.braille("dots"), false);
    EXPECT_TRUE(fake.calls().empty());
}

// On a 64-bit process nothing is loaded. A plain speak does nothing because the activity test
// fails. An interrupting speak and silence both throw AttributeLookupError, because silencing
// comes before that test.
TEST(DolphinBackend, WithoutALibraryItIsNeverActiveAndCannotSilence) {
    FakeReader fake("FAKE_DOLPHIN");
    fake.set("SYSTEM", kActive);
    Dolphin dolphin;  // names a 32-bit library only
    if (dolphin.is_32bit()) GTEST_SKIP() << "a 32-bit process loads dolapi.dll";
    EXPECT_EQ(dolphin.lib(), nullptr);
    EXPECT_FALSE(dolphin.is_active());
    EXPECT_NO_THROW(dolphin.speak("nothing happens"));
    EXPECT_THROW(dolphin.speak("silences first", true), errors::AttributeLookupError);
    EXPECT_THROW(dolphin.silence(), errors::AttributeLookupError);
    EXPECT_EQ(dolphin.braille("dots"), false);
    EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
