/*
 * Tests the ZDSR speech output against a fake reader library. The fake logs each call as a line,
 * and named values such as STATE and INIT_RESULT set its results. Each instance initialises
 * lazily: its first `is_active`, `speak` or `silence` calls InitTTS once, then GetSpeakState,
 * Speak or StopSpeak follow. When InitTTS is missing, the instance stays unloaded and tries again
 * each time. Auto asks the state before every speak and skips speaking when the reader is not
 * active.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_reader.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/output_class.hpp"
#include "vox_relay/outputs/zdsr.hpp"

namespace {

using nativegate::ArgType;
using test_support::FakeReader;
using vox_relay::outputs::ZDSR;
using Lines = std::vector<std::string>;

// A library that lacks InitTTS.
constexpr char kPartialLibrary[] = "ZDSRAPIWithoutInit.dll";
using PartialZDSR = test_support::LoadedFrom<ZDSR, kPartialLibrary>;

// The log line for InitTTS, called with 0 and an empty string.
constexpr char kInit[] = R"(InitTTS 0 "")";
// The only GetSpeakState result the cases below treat as inactive; 0, 1, 3 and -1 all count as
// active.
constexpr int kNotActive = 2;

TEST(ZDSRBackend, Settings) {
    const auto& s = ZDSR::class_settings();
    EXPECT_EQ(s.name, "ZDSR");
    EXPECT_EQ(s.lib32, "ZDSRAPI.dll");
    EXPECT_EQ(s.lib64, "ZDSRAPI_x64.dll");
    EXPECT_FALSE(s.cdll);
    // `cdll` false and a wide-string `speak` describe how the library is called; constructing does
    // not load it.
    EXPECT_EQ(s.priority, 100);
    using Entry = std::pair<std::string, std::vector<ArgType>>;
    EXPECT_EQ(s.argtypes, (std::vector<Entry>{{"speak", {ArgType::WideString}}}));
    ZDSR zdsr;
    EXPECT_FALSE(zdsr.is_loaded());
}

TEST(ZDSRBackend, FirstActivityTestInitialisesOnce) {
    FakeReader fake("FAKE_ZDSR");
    ZDSR zdsr;
    for (const auto& [state, active] :
         {std::pair{0, true}, {kNotActive, false}, {1, true}, {3, true}, {-1, true}}) {
        fake.set("STATE", state);
        // Traced: state 0 is active, 2 is not, and 1, 3 and -1 are active; InitTTS appears only
        // before the first query.
        EXPECT_EQ(zdsr.is_active(), active) << "GetSpeakState returned " << state;
    }
    EXPECT_TRUE(zdsr.is_loaded());
    EXPECT_EQ(fake.calls(), (Lines{kInit, "GetSpeakState", "GetSpeakState", "GetSpeakState",
                                   "GetSpeakState", "GetSpeakState"}));
}

TEST(ZDSRBackend, AnyInitResultLeavesItLoaded) {
    FakeReader fake("FAKE_ZDSR");
    // Even a failing result of -1 from InitTTS counts as loaded, and speak proceeds.
    fake.set("INIT_RESULT", -1);
    ZDSR zdsr;
    zdsr.load();
    EXPECT_TRUE(zdsr.is_loaded());
    zdsr.speak("x");
    EXPECT_EQ(fake.calls(), (Lines{kInit, R"(Speak "x" 0)"}));
}

TEST(ZDSRBackend, SpeakHandsTheInterruptFlagToTheReader) {
    FakeReader fake("FAKE_ZDSR");
    ZDSR zdsr;
    // An interrupt of true is logged as 1, and the default as 0.
    zdsr.speak("101, 200", true);  // loads first
    zdsr.speak("102, 200", true);
    zdsr.speak("quiet");
    EXPECT_EQ(fake.calls(), (Lines{kInit, R"(Speak "101, 200" 1)", R"(Speak "102, 200" 1)",
                                   R"(Speak "quiet" 0)"}));
}

TEST(ZDSRBackend, SilenceLoadsFirstToo) {
    FakeReader fake("FAKE_ZDSR");
    ZDSR zdsr;
    zdsr.silence();
    zdsr.silence();
    EXPECT_EQ(fake.calls(), (Lines{kInit, "StopSpeak", "StopSpeak"}));
}

TEST(ZDSRBackend, EachInstanceInitialisesOnItsOwnFirstUse) {
    FakeReader fake("FAKE_ZDSR");
    // Each instance keeps its own loaded state, so the second logs its own InitTTS.
    ZDSR first, second;
    first.is_active();
    first.is_active();
    second.speak("x");
    EXPECT_EQ(fake.calls(),
              (Lines{kInit, "GetSpeakState", "GetSpeakState", kInit, R"(Speak "x" 0)"}));
}

TEST(ZDSRBackend, WithoutInitItStaysUnloadedAndTriesAgain) {
    FakeReader fake("FAKE_ZDSR");
    PartialZDSR zdsr;  // construction still succeeds
    // Without InitTTS, `is_active` answers false while `speak` and `silence` throw. Nothing is
    // logged, since InitTTS itself cannot be called.
    EXPECT_FALSE(zdsr.is_active());
    EXPECT_FALSE(zdsr.is_active());
    EXPECT_FALSE(zdsr.is_loaded());
    EXPECT_THROW(zdsr.speak("x", true), errors::AttributeLookupError);
    EXPECT_THROW(zdsr.silence(), errors::AttributeLookupError);
    EXPECT_FALSE(zdsr.is_loaded());
    // The state is never asked, nothing is spoken or stopped.
    EXPECT_TRUE(fake.calls().empty());
}

TEST(ZDSRBackend, AutoInitialisesAtItsFirstQuestion) {
    FakeReader fake("FAKE_ZDSR");
    vox_relay::outputs::Auto speech({vox_relay::outputs::output_class<ZDSR>()});
    // Auto constructs and loads, but InitTTS waits until the first `speak`, which asks
    // GetSpeakState first. With the state set to 2, "not spoken" is never passed to Speak.
    EXPECT_TRUE(fake.calls().empty());  // constructing loads the library only
    speech.speak("101, 200", true);
    speech.speak("102, 200", true);
    fake.set("STATE", kNotActive);
    speech.speak("not spoken", true);
    EXPECT_EQ(fake.calls(), (Lines{kInit, "GetSpeakState", R"(Speak "101, 200" 1)", "GetSpeakState",
                                   R"(Speak "102, 200" 1)", "GetSpeakState"}));
}

}  // namespace
