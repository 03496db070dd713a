// The JAWS and Window-Eyes back-ends against their fake COM servers under
// Wine, with the readers' windows made by the test (an X display is needed).
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "reader_fakes.hpp"
#include "vox_relay/outputs/jaws.hpp"
#include "vox_relay/outputs/window_eyes.hpp"

namespace {

using reader_test::FakeServer;
using reader_test::ReaderWindow;
using vox_relay::outputs::Jaws;
using vox_relay::outputs::OutputError;
using vox_relay::outputs::WindowEyes;
using Lines = std::vector<std::string>;
using ReceivedLines = std::vector<std::u16string>;

// The probe passes empty text without the six leading spaces that speak adds.
constexpr const char* kProbe = R"(SayString "" false)";

class JawsTest : public ::testing::Test {
  protected:
    // Each test gets its own fake, so settings and calls do not carry over between tests.
    FakeServer fake_{"FAKE_JAWS", "fake_jaws.dll"};
};

// The six spaces are added even to empty text. Interrupt defaults to false.
TEST_F(JawsTest, SpeakPassesTheTextAfterSixSpacesAndTheFlagUnchanged) {
    Jaws jaws;
    // Drops the creation lines from construction, so only the calls under test are compared.
    fake_.forget_calls();
    jaws.speak("12, 34", true);
    jaws.speak("12, 34");
    jaws.speak("");
    EXPECT_EQ(fake_.calls(),
              (Lines{R"(SayString "      12, 34" true)", R"(SayString "      12, 34" false)",
                     R"(SayString "      " false)"}));
}

// Only double quotes change. Backslashes and the apostrophe already in the text stay as they are,
// and the cursor option leaves no trace in the call.
TEST_F(JawsTest, BrailleTurnsDoubleQuotesIntoApostrophesInsideTheFunctionCall) {
    Jaws jaws;
    fake_.forget_calls();
    EXPECT_EQ(jaws.braille(R"(say "hi" to C:\it's)", {{"cursor", 3}}), std::nullopt);
    jaws.braille("");
    EXPECT_EQ(fake_.calls(), (Lines{R"x(RunFunction "BrailleString("say 'hi' to C:\it's")")x",
                                    R"x(RunFunction "BrailleString("")")x"}));
}

TEST_F(JawsTest, HasNoSilenceOfItsOwn) {
    Jaws jaws;
    EXPECT_THROW(jaws.silence(), errors::AttributeLookupError);
    EXPECT_EQ(jaws.is_system_output(), false);
    EXPECT_EQ(jaws.lib(), nullptr);
}

TEST_F(JawsTest, ActiveWhenTheProbeAnswersTrueElseWhenItsWindowExists) {
    Jaws jaws;
    // Only the answers "true" and "1" count as active. Numbers other than 1 and prefixed text do
    // not.
    const struct {
        const char* answer;
        bool active_without_window;
    } cases[] = {
        {"true", true}, {"1", true},        {"false", false},  {"0", false},         {"2", false},
        {"-1", false},  {"nothing", false}, {"text:1", false}, {"text:true", false},
    };
    for (const auto& c : cases) {
        fake_.set("ANSWER", c.answer);
        fake_.forget_calls();
        EXPECT_EQ(jaws.is_active(), c.active_without_window) << c.answer;
        // Each is_active asks the probe exactly once.
        EXPECT_EQ(fake_.calls(), Lines{kProbe}) << c.answer;
        // With the window present, even a false answer gives true. The window is destroyed at the
        // end of each round.
        ReaderWindow window(reader_test::kJawsWindowClass, reader_test::kJawsWindowTitle);
        EXPECT_TRUE(jaws.is_active()) << c.answer << ", with the window";
    }
}

TEST_F(JawsTest, OnlyItsOwnWindowCounts) {
    Jaws jaws;
    fake_.set("ANSWER", "false");
    // The class and the title must both match the reader's own. Either one alone is not enough.
    ReaderWindow other_title(reader_test::kJawsWindowClass, "JAWS 2024");
    ReaderWindow other_class("JFWUI", reader_test::kJawsWindowTitle);
    EXPECT_FALSE(jaws.is_active());
}

TEST_F(JawsTest, AFailingProbeAnswersFalseEvenWithTheWindow) {
    Jaws jaws;
    ReaderWindow window(reader_test::kJawsWindowClass, reader_test::kJawsWindowTitle);
    // A failed probe gives false before the window is ever looked at.
    for (const char* failure : {"80004005", "80010108", "8000FFFF"}) {
        fake_.set("FAIL_METHOD", std::string("SayString=") + failure);
        EXPECT_FALSE(jaws.is_active()) << failure;
    }
    // A failure of speak itself reaches the caller.
    EXPECT_THROW(jaws.speak("101, 200"), errors::ComError);
    fake_.set("FAIL_METHOD", "RunFunction=80004005");
    EXPECT_THROW(jaws.braille("101, 200"), errors::ComError);
}

TEST_F(JawsTest, TheSecondClassNameServesWhenTheFirstIsNotThere) {
    // A "name=HRESULT" value refuses only that class name, so construction falls back to the
    // second one.
    fake_.set("REFUSE", "FreedomSci.JawsApi=80040154");
    Jaws jaws;
    jaws.speak("hello");
    EXPECT_EQ(fake_.calls(), (Lines{"CreateInstance FreedomSci.JawsApi", "CreateInstance jfwapi",
                                    R"(SayString "      hello" false)"}));
}

TEST_F(JawsTest, ConstructionFailsWithOutputErrorWhenNoObjectCanBeHad) {
    // A bare HRESULT refuses every name. Both names are tried, and then the failure becomes
    // OutputError.
    fake_.set("REFUSE", "80040154");
    EXPECT_THROW(Jaws(), OutputError);
    EXPECT_EQ(fake_.calls(), (Lines{"CreateInstance FreedomSci.JawsApi", "CreateInstance jfwapi"}));
}

TEST_F(JawsTest, ATypeErrorOfTheFirstNameEndsTheConstructionAtOnce) {
    // As in the loader, a type failure stops the search, so "jfwapi" is never created.
    fake_.set("FAIL_TYPEINFO", "FreedomSci.JawsApi=80004001");
    EXPECT_THROW(Jaws(), OutputError);
    EXPECT_EQ(fake_.calls(), Lines{"CreateInstance FreedomSci.JawsApi"});
}

class WindowEyesTest : public ::testing::Test {
  protected:
    FakeServer fake_{"FAKE_WE", "fake_window_eyes.dll"};
};

// Only an interrupting call sends Silence first. Window-Eyes adds no padding to the text.
TEST_F(WindowEyesTest, InterruptSilencesBeforeSpeaking) {
    WindowEyes window_eyes;
    fake_.forget_calls();
    window_eyes.speak("101, 200", true);
    window_eyes.speak("102, 200", false);
    window_eyes.speak("103, 200");
    window_eyes.speak("");
    EXPECT_EQ(fake_.calls(),
              (Lines{"Silence", R"(SpeakString "101, 200")", R"(SpeakString "102, 200")",
                     R"(SpeakString "103, 200")", R"(SpeakString "")"}));
}

// Interrupt takes the option's truth: non-empty text and nonzero numbers interrupt, empty text and
// 0 do not.
TEST_F(WindowEyesTest, AnInterruptOptionCountsForItsTruth) {
    WindowEyes window_eyes;
    fake_.forget_calls();
    window_eyes.output("101, 200", {{"interrupt", std::string("yes")}});
    window_eyes.output("102, 200", {{"interrupt", std::string()}});
    window_eyes.output("103, 200", {{"interrupt", 1}});
    window_eyes.output("104, 200", {{"interrupt", 0}});
    EXPECT_EQ(fake_.calls(),
              (Lines{"Silence", R"(SpeakString "101, 200")", R"(SpeakString "102, 200")", "Silence",
                     R"(SpeakString "103, 200")", R"(SpeakString "104, 200")"}));
}

TEST_F(WindowEyesTest, AFailingSilenceLeavesTheTextUnsaid) {
    WindowEyes window_eyes;
    // Silence fails, so the ComError is thrown before SpeakString is ever called.
    fake_.set("FAIL_METHOD", "Silence=80004005");
    fake_.forget_calls();
    EXPECT_THROW(window_eyes.speak("101, 200", true), errors::ComError);
    EXPECT_EQ(fake_.calls(), Lines{"Silence"});
}

// is_active depends only on a window with the reader's class and title.
TEST_F(WindowEyesTest, ActiveExactlyWhileItsWindowExistsWithoutAskingTheSpeechObject) {
    WindowEyes window_eyes;
    fake_.forget_calls();
    EXPECT_FALSE(window_eyes.is_active());
    {
        ReaderWindow other(reader_test::kWindowEyesWindowClass, "External");
        EXPECT_FALSE(window_eyes.is_active());
        ReaderWindow window(reader_test::kWindowEyesWindowClass,
                            reader_test::kWindowEyesWindowTitle);
        EXPECT_TRUE(window_eyes.is_active());
        // A speech object that no longer answers plays no part in it.
        fake_.set("FAIL_METHOD", "SpeakString=80010108");
        EXPECT_TRUE(window_eyes.is_active());
        EXPECT_THROW(window_eyes.speak("101, 200"), errors::ComError);
    }
    EXPECT_FALSE(window_eyes.is_active());
    // Only the failing speak was logged, and it was logged even though it failed. is_active made
    // no calls at all.
    EXPECT_EQ(fake_.calls(), Lines{R"(SpeakString "101, 200")"});
}

TEST_F(WindowEyesTest, BrailleShowsNothing) {
    WindowEyes window_eyes;
    fake_.forget_calls();
    // braille returns false and sends nothing to the object.
    EXPECT_EQ(window_eyes.braille("101, 200"), false);
    EXPECT_EQ(window_eyes.is_system_output(), false);
    EXPECT_EQ(fake_.calls(), Lines{});
}

TEST_F(WindowEyesTest, ConstructionFailsWithOutputErrorWhenTheObjectCannotBeHad) {
    // Both a refused creation and a failing type query end in OutputError. Each setting is cleared
    // before the next round.
    for (const char* setting : {"REFUSE", "FAIL_TYPEINFO"}) {
        fake_.set(setting, "80040154");
        EXPECT_THROW(WindowEyes(), OutputError) << setting;
        fake_.set(setting, "");
    }
}

// JAWS is given each text to speak and to show in braille, Window-Eyes to
// speak, in the UTF-16 that reader_test::kTextsAsReceived names for it.
TEST(JawsAndWindowEyes, ReceiveEachTextAsItsUtf16) {
    // Both fakes run at once, each steered through its own settings and keeping its own log.
    FakeServer jaws_fake{"FAKE_JAWS", "fake_jaws.dll"};
    FakeServer window_eyes_fake{"FAKE_WE", "fake_window_eyes.dll"};
    Jaws jaws;
    WindowEyes window_eyes;
    for (const auto& c : reader_test::kTextsAsReceived) {
        jaws_fake.forget_calls();
        window_eyes_fake.forget_calls();
        jaws.speak(c.text);
        jaws.braille(c.text);
        window_eyes.speak(c.text);
        // The logs are compared as UTF-16 exactly as the fakes received them, with JAWS's padding
        // and function-call wrapper applied.
        EXPECT_EQ(jaws_fake.calls_as_received(),
                  (ReceivedLines{u"SayString \"      " + c.received + u"\" false",
                                 u"RunFunction \"BrailleString(\"" + c.received + u"\")\""}))
            << c.text;
        EXPECT_EQ(window_eyes_fake.calls_as_received(),
                  ReceivedLines{u"SpeakString \"" + c.received + u"\""})
            << c.text;
    }
}

}  // namespace
