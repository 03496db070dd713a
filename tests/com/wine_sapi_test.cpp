// Wine's own "SAPI.SpVoice", whose automation interface gives no type
// information: the SAPI 5 back-end is dropped and the other readers still
// speak. Run in a prefix of its own, where the fake SAPI 5 voice was never
// registered (the filter WineSapi.*).
#include <gtest/gtest.h>

#include "fake_reader.hpp"
#include "reader_fakes.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/sapi5.hpp"

namespace {

using Lines = std::vector<std::string>;

TEST(WineSapi, WithoutTypeInformationSapi5IsDroppedAndTheOthersStillSpeak) {
    EXPECT_THROW(vox_relay::outputs::SAPI5(), vox_relay::outputs::OutputError);

    test_support::FakeNvda nvda;
    nvda.running(1);
    test_support::FakeReader pc_talker("FAKE_PCTK"), zdsr("FAKE_ZDSR");
    pc_talker.set("STATUS", 0);
    zdsr.set("STATE", 2);
    reader_test::FakeServer jaws("FAKE_JAWS", "fake_jaws.dll");
    reader_test::FakeServer window_eyes("FAKE_WE", "fake_window_eyes.dll");
    jaws.set("ANSWER", "false");

    vox_relay::outputs::Auto speech;
    Lines names;
    for (const auto& output : speech.outputs()) names.push_back(output->settings().name);
    EXPECT_EQ(names, (Lines{"System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin", "PC Talker",
                            "ZDSR"}));

    jaws.forget_calls();
    speech.speak("101, 200", true);  // no reader active: nothing is spoken
    EXPECT_EQ(jaws.calls(), Lines{R"(SayString "" false)"});
    EXPECT_EQ(speech.is_system_output(), std::nullopt);
    jaws.set("ANSWER", "true");
    speech.speak("102, 200", true);
    // A probe at each call, is_system_output's included.
    EXPECT_EQ(jaws.calls(), (Lines{R"(SayString "" false)", R"(SayString "" false)",
                                   R"(SayString "" false)", R"(SayString "      102, 200" true)"}));
}

}  // namespace
