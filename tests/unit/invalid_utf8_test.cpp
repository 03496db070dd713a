// Text that is not valid UTF-8 reaches every screen reader's client library
// with each bad byte replaced: one U+FFFD for the readers that take wide
// strings, one "?" for PC-Talker's code page 932. Never an exception, never a
// crash. Natively and under Wine, over the fake client libraries.
#include <gtest/gtest.h>

#include "fake_reader.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/dolphin.hpp"
#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/pc_talker.hpp"
#include "vox_relay/outputs/system_access.hpp"
#include "vox_relay/outputs/zdsr.hpp"

namespace {

using test_support::FakeReader;
using Lines = std::vector<std::string>;

// Five bad bytes: FF, then a three-byte sequence cut off after two bytes
// (E4 B8: two bad bytes), then an overlong form of "/" (C0 AF: two).
const std::string kMalformed =
    "a\xFF"
    "b\xE4\xB8"
    "c\xC0\xAF";
// The same text, each bad byte one U+FFFD.
const std::string kReplaced =
    "a\uFFFD"
    "b\uFFFD\uFFFD"
    "c\uFFFD\uFFFD";

TEST(InvalidUtf8, NVDASpeaksAndBraillesEachBadByteAsAReplacementCharacter) {
    test_support::FakeNvda fake;
    vox_relay::outputs::NVDA nvda;
    EXPECT_NO_THROW(nvda.speak(kMalformed));
    EXPECT_NO_THROW(nvda.braille(kMalformed));
    EXPECT_EQ(fake.calls(), (Lines{"speakText " + kReplaced, "brailleMessage " + kReplaced}));
}

constexpr char kSystemAccessLibrary[] = "saapi32.dll";
constexpr char kDolphinLibrary[] = "dolapi.dll";

TEST(InvalidUtf8, SystemAccessSpeaksAndBraillesEachBadByteAsAReplacementCharacter) {
    FakeReader fake("FAKE_SA");
    fake.set("RUNNING", 1);
    test_support::LoadedFrom<vox_relay::outputs::SystemAccess, kSystemAccessLibrary> sa;
    EXPECT_NO_THROW(sa.speak(kMalformed));
    EXPECT_NO_THROW(sa.braille(kMalformed));
    EXPECT_EQ(fake.calls(), (Lines{"SA_IsRunning", "SA_SayW \"" + kReplaced + "\"",
                                   "SA_BrlShowTextW \"" + kReplaced + "\""}));
}

TEST(InvalidUtf8, DolphinCountsEachReplacementCharacterInTheSize) {
    FakeReader fake("FAKE_DOLPHIN");
    fake.set("SYSTEM", 1);
    test_support::LoadedFrom<vox_relay::outputs::Dolphin, kDolphinLibrary> dolphin;
    EXPECT_NO_THROW(dolphin.speak(kMalformed));
    // Eight characters of two bytes each, and two for the terminator.
    EXPECT_EQ(fake.calls(),
              (Lines{"DolAccess_GetSystem", "DolAccess_Command \"" + kReplaced + "\" 18 1"}));
}

TEST(InvalidUtf8, PCTalkerReadsEachBadByteAsAQuestionMark) {
    FakeReader fake("FAKE_PCTK");
    vox_relay::outputs::PCTalker pc_talker;
    EXPECT_NO_THROW(pc_talker.speak(kMalformed));
    // a ? b ? ? c ? ?
    EXPECT_EQ(fake.calls(), (Lines{"PCTKPRead <613f623f3f633f3f> 0 1"}));
}

TEST(InvalidUtf8, ZDSRSpeaksEachBadByteAsAReplacementCharacter) {
    FakeReader fake("FAKE_ZDSR");
    vox_relay::outputs::ZDSR zdsr;
    EXPECT_NO_THROW(zdsr.speak(kMalformed));
    EXPECT_EQ(fake.calls(), (Lines{R"(InitTTS 0 "")", "Speak \"" + kReplaced + "\" 0"}));
}

}  // namespace
