/*
 * Tests the NVDA output class against a FakeNvda, which logs each controller call by name and lets
 * a test set what testIfRunning answers. The tests check the class's fixed settings and that
 * activity follows testIfRunning's result. They also check that only interrupting speech cancels
 * first, that Auto asks before it speaks, and how a missing export or a missing library shows up.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/output_class.hpp"

namespace {

using test_support::FakeNvda;
using vox_relay::outputs::NVDA;
using Lines = std::vector<std::string>;

TEST(NVDABackend, Settings) {
    const auto& s = NVDA::class_settings();
    EXPECT_EQ(s.name, "NVDA");
    EXPECT_EQ(s.lib32, "nvdaControllerClient32.dll");
    EXPECT_EQ(s.lib64, "nvdaControllerClient64.dll");
    // lib32 and lib64 name the client file for each word size.
    EXPECT_EQ(s.priority, 100);
    EXPECT_FALSE(s.cdll);
    EXPECT_FALSE(s.system_output);
    NVDA nvda;
    // The instance answers the very object that class_settings() returns, not a copy of it.
    EXPECT_EQ(&nvda.settings(), &s);
    EXPECT_EQ(nvda.is_system_output(), false);
}

// Only zero counts as running; any other result, negative or large, means inactive, and each
// is_active call asks the library again.
TEST(NVDABackend, ActiveExactlyWhenTestIfRunningAnswersZero) {
    FakeNvda fake;
    NVDA nvda;
    for (const auto& [result, active] :
         {std::pair{0, true}, {1, false}, {-1, false}, {1717, false}}) {
        fake.running(result);
        EXPECT_EQ(nvda.is_active(), active) << "testIfRunning returned " << result;
    }
    EXPECT_EQ(fake.calls(), Lines(4, "testIfRunning"));
}

TEST(NVDABackend, SpeakSilencesFirstOnlyWhenInterrupting) {
    FakeNvda fake;
    // speak never checks is_active, so it still reaches the library after the fake reports not
    // running.
    fake.running(1);  // not running: speak does not ask
    NVDA nvda;
    nvda.speak("101, 200", true);
    nvda.speak("quiet");
    nvda.braille("dots", {{"anything", 1}});
    // Only the interrupting call puts cancelSpeech before its speakText; braille options do not
    // appear in the logged call.
    EXPECT_EQ(fake.calls(), (Lines{"cancelSpeech", "speakText 101, 200", "speakText quiet",
                                   "brailleMessage dots"}));
}

TEST(NVDABackend, AutoAsksThenCancelsThenSpeaks) {
    FakeNvda fake;
    vox_relay::outputs::Auto speech({vox_relay::outputs::output_class<NVDA>()});
    // Auto asks testIfRunning before each speak and skips the output once it answers nonzero, so
    // the second text never reaches speakText.
    speech.speak("-1280, 35", true);
    fake.running(1);
    speech.speak("not spoken", true);
    EXPECT_EQ(fake.calls(),
              (Lines{"testIfRunning", "cancelSpeech", "speakText -1280, 35", "testIfRunning"}));
}

// NVDA as a derived class that names another client library file.
template <const char* File>
class NVDAOver : public NVDA {
  public:
    // Passing its own settings to the NVDA constructor makes the base load the file named by File.
    NVDAOver() : NVDA(class_settings()) {}
    static const vox_relay::outputs::Settings& class_settings() {
        // Built once per File, from a copy of NVDA's settings with both library names replaced.
        static const auto settings = [] {
            auto s = NVDA::class_settings();
            s.lib32 = s.lib64 = File;
            return s;
        }();
        return settings;
    }
    const vox_relay::outputs::Settings& settings() const override { return class_settings(); }
};

// A library that lacks testIfRunning and speakText.
constexpr char kPartialLibrary[] = "nvdaWithoutTest.dll";
constexpr char kAbsentLibrary[] = "nvdaControllerClientAbsent.dll";

TEST(NVDABackend, MissingExportsMakeItInactiveAndItsCallsFail) {
    FakeNvda fake;
    NVDAOver<kPartialLibrary> nvda;  // construction still succeeds
    // With testIfRunning absent, is_active answers false instead of throwing.
    EXPECT_FALSE(nvda.is_active());
    EXPECT_THROW(nvda.speak("x", true), errors::AttributeLookupError);
    nvda.braille("still there");
    // speak cancelled before it failed.
    EXPECT_EQ(fake.calls(), (Lines{"cancelSpeech", "brailleMessage still there"}));
}

// Auto constructs each output class, so a library file that cannot be found throws OSError out of
// the Auto constructor itself.
TEST(NVDABackend, MissingLibraryEndsTheAutoConstruction) {
    EXPECT_THROW(
        vox_relay::outputs::Auto({vox_relay::outputs::output_class<NVDAOver<kAbsentLibrary>>()}),
        errors::OSError);
}

}  // namespace
