/*
 * Checks the System Access back-end against a FakeReader named FAKE_SA, whose set values the fake
 * library returns and whose calls() lists what the library received. The tests cover the
 * back-end's registered settings, that any nonzero SA_IsRunning answer counts as active, that
 * speech goes out only after a running check while braille goes out without one, that Auto adds a
 * check of its own, and that a process that cannot load the 32-bit-only library neither speaks nor
 * brailles.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_reader.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/output_class.hpp"
#include "vox_relay/outputs/system_access.hpp"

namespace {

using nativegate::ArgType;
using test_support::FakeReader;
using vox_relay::outputs::SystemAccess;
using Lines = std::vector<std::string>;

// The library name is a template argument, so it needs static storage; LoadedFrom loads the
// back-end from this file even in a 64-bit process, where SystemAccess itself names no library.
constexpr char kLibrary[] = "saapi32.dll";
// System Access over its fake, loaded whatever the word size of the test.
using LoadedSystemAccess = test_support::LoadedFrom<SystemAccess, kLibrary>;

TEST(SystemAccessBackend, Settings) {
    const auto& s = SystemAccess::class_settings();
    EXPECT_EQ(s.name, "System Access");
    EXPECT_EQ(s.lib32, "saapi32.dll");
    EXPECT_FALSE(s.lib64.has_value());
    EXPECT_EQ(s.priority, 99);
    EXPECT_FALSE(s.cdll);
    EXPECT_FALSE(s.system_output);
    using Entry = std::pair<std::string, std::vector<ArgType>>;
    EXPECT_EQ(s.argtypes, (std::vector<Entry>{{"SA_BrlShowTextW", {ArgType::WideString}},
                                              {"SA_SayW", {ArgType::WideString}}}));
}

TEST(SystemAccessBackend, ActiveForEveryNonzeroAnswer) {
    FakeReader fake("FAKE_SA");
    LoadedSystemAccess sa;
    // Zero, positive, negative and large answers: only 0 makes the back-end inactive.
    for (const auto& [running, active] : {std::pair{0, false}, {1, true}, {-1, true}, {42, true}}) {
        fake.set("RUNNING", running);
        EXPECT_EQ(sa.is_active(), active) << "SA_IsRunning returned " << running;
    }
    // Nothing is cached: four is_active calls make four SA_IsRunning calls.
    EXPECT_EQ(fake.calls(), Lines(4, "SA_IsRunning"));
}

TEST(SystemAccessBackend, SpeaksOnlyWhileRunningAndNeverInterrupts) {
    FakeReader fake("FAKE_SA");
    LoadedSystemAccess sa;
    fake.set("RUNNING", 1);
    // The interrupt flag is accepted but never sent, since SA_SayW carries only the text.
    sa.speak("101, 200", true);
    sa.speak("102, 200");
    fake.set("RUNNING", 0);
    // While SA_IsRunning answers 0 the text is dropped after the check, so the log shows the check
    // and no SA_SayW.
    sa.speak("not spoken", true);
    sa.braille("dots", {{"anything", 1}});  // whether or not it runs
    EXPECT_EQ(fake.calls(),
              (Lines{"SA_IsRunning", R"(SA_SayW "101, 200")", "SA_IsRunning",
                     R"(SA_SayW "102, 200")", "SA_IsRunning", R"(SA_BrlShowTextW "dots")"}));
}

TEST(SystemAccessBackend, AutoAsksTwiceBeforeSaying) {
    FakeReader fake("FAKE_SA");
    fake.set("RUNNING", 1);
    vox_relay::outputs::Auto speech({vox_relay::outputs::output_class<LoadedSystemAccess>()});
    speech.speak("-5, 7", true);
    // One SA_IsRunning comes from Auto's activity check and one from the back-end's own check
    // inside speak.
    EXPECT_EQ(fake.calls(), (Lines{"SA_IsRunning", "SA_IsRunning", R"(SA_SayW "-5, 7")"}));
}

TEST(SystemAccessBackend, WithoutALibraryItIsNeverActiveAndCannotBraille) {
    FakeReader fake("FAKE_SA");
    fake.set("RUNNING", 1);
    SystemAccess sa;  // names a 32-bit library only
    // Plain SystemAccess names only lib32, so only a 64-bit process reaches the no-library case
    // tested here.
    if (sa.is_32bit()) GTEST_SKIP() << "a 32-bit process loads saapi32.dll";
    EXPECT_EQ(sa.lib(), nullptr);
    EXPECT_FALSE(sa.is_active());
    EXPECT_NO_THROW(sa.speak("nothing happens", true));
    // A missing library makes speak do nothing, but braille throws AttributeLookupError.
    EXPECT_THROW(sa.braille("dots"), errors::AttributeLookupError);
    // is_active answers false without reaching the fake at all.
    EXPECT_TRUE(fake.calls().empty());
}

}  // namespace
