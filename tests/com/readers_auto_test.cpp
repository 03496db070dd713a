// Auto over all eight Windows back-ends under Wine, with the fake COM
// servers of SAPI 5, JAWS and Window-Eyes registered beside the fake client
// libraries: which reader serves a call, and the exact calls each receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fake_reader.hpp"
#include "nativegate/com.hpp"
#include "reader_fakes.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace {

namespace fs = std::filesystem;
using reader_test::ReaderWindow;
using test_support::FakeNvda;
using test_support::FakeReader;
using vox_relay::outputs::Auto;
using Lines = std::vector<std::string>;

constexpr const char* kProbe = R"(SayString "" false)";
constexpr const char* kPurge = R"(Speak "" 3)";
constexpr const char* kMarkup = R"(Speak "<pitch absmiddle="0">101, 200</pitch>" 9)";

std::vector<std::string> names(const Auto& speech) {
    std::vector<std::string> found;
    for (const auto& output : speech.outputs()) found.push_back(output->settings().name);
    return found;
}

// No reader runs unless a test says so.
class ReadersAutoTest : public ::testing::Test {
  protected:
    ReadersAutoTest() {
        nvda_.running(1);
        pc_talker_.set("STATUS", 0);
        zdsr_.set("STATE", 2);
        servers_.jaws.set("ANSWER", "false");
    }
    // The calls of every fake from now on only.
    void forget_calls() {
        servers_.sapi.forget_calls();
        servers_.jaws.forget_calls();
        servers_.window_eyes.forget_calls();
    }

    FakeNvda nvda_;
    FakeReader pc_talker_{"FAKE_PCTK"}, zdsr_{"FAKE_ZDSR"};
    reader_test::ReaderServers servers_;
};

TEST_F(ReadersAutoTest, AllEightAreConstructedInTheOrderTheyAreTried) {
    Auto speech;
    EXPECT_EQ(names(speech), (Lines{"System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin",
                                    "PC Talker", "ZDSR", "sapi5"}));
}

TEST_F(ReadersAutoTest, WithNoReaderRunningSapi5SpeaksTheMarkup) {
    Auto speech;
    forget_calls();
    speech.speak("101, 200", true);
    EXPECT_EQ(servers_.jaws.calls(), Lines{kProbe});
    EXPECT_EQ(servers_.window_eyes.calls(), Lines{});  // its window decides, not its object
    EXPECT_EQ(servers_.sapi.calls(), (Lines{kPurge, kMarkup}));
    EXPECT_EQ(speech.is_system_output(), true);
}

TEST_F(ReadersAutoTest, JawsWithItsWindowUpSpeaksBeforeSapi5) {
    Auto speech;
    ReaderWindow window(reader_test::kJawsWindowClass, reader_test::kJawsWindowTitle);
    forget_calls();
    speech.speak("101, 200", true);
    EXPECT_EQ(servers_.jaws.calls(), (Lines{kProbe, R"(SayString "      101, 200" true)"}));
    EXPECT_EQ(servers_.sapi.calls(), Lines{});
    EXPECT_EQ(speech.is_system_output(), false);
}

TEST_F(ReadersAutoTest, JawsAnsweringTheProbeSpeaksWithoutItsWindow) {
    Auto speech;
    servers_.jaws.set("ANSWER", "true");
    forget_calls();
    speech.speak("101, 200");
    EXPECT_EQ(servers_.jaws.calls(), (Lines{kProbe, R"(SayString "      101, 200" false)"}));
    EXPECT_EQ(servers_.sapi.calls(), Lines{});
}

TEST_F(ReadersAutoTest, NvdaRunningAsWellIsTriedFirst) {
    Auto speech;
    ReaderWindow window(reader_test::kJawsWindowClass, reader_test::kJawsWindowTitle);
    nvda_.running(0);
    forget_calls();
    speech.speak("101, 200", true);
    EXPECT_EQ(nvda_.calls(), (Lines{"testIfRunning", "cancelSpeech", "speakText 101, 200"}));
    EXPECT_EQ(servers_.jaws.calls(), Lines{});
    EXPECT_EQ(servers_.sapi.calls(), Lines{});
}

TEST_F(ReadersAutoTest, WindowEyesWithItsWindowUpSpeaksWhenJawsDoesNot) {
    Auto speech;
    ReaderWindow window(reader_test::kWindowEyesWindowClass, reader_test::kWindowEyesWindowTitle);
    forget_calls();
    speech.speak("101, 200", true);
    EXPECT_EQ(servers_.jaws.calls(), Lines{kProbe});
    EXPECT_EQ(servers_.window_eyes.calls(), (Lines{"Silence", R"(SpeakString "101, 200")"}));
    EXPECT_EQ(servers_.sapi.calls(), Lines{});
}

TEST_F(ReadersAutoTest, BrailleGoesToTheFirstActiveReaderOnly) {
    Auto speech;
    forget_calls();
    speech.braille("101, 200");  // SAPI 5 has no braille: nothing is shown anywhere
    EXPECT_EQ(servers_.sapi.calls(), Lines{});
    ReaderWindow window(reader_test::kJawsWindowClass, reader_test::kJawsWindowTitle);
    speech.braille(R"(say "hi")");
    EXPECT_EQ(servers_.jaws.calls(),
              (Lines{kProbe, kProbe, R"x(RunFunction "BrailleString("say 'hi'")")x"}));
}

// Every wrapper in the client's cache damaged, and LOCALAPPDATA unset: the
// first COM back-end's creation meets the damage, the repair deletes the
// client's cache, and all eight back-ends are constructed over wrappers
// written afresh.
TEST_F(ReadersAutoTest, DamagedWrappersAreHealedWhateverLocalAppDataSays) {
    auto& client = nativegate::com::com_module().client();
    { Auto warm_up; }  // the wrappers are in the cache now
    for (const auto& name : client.loaded_modules().names())
        if (name.starts_with(nativegate::automation::wrapper_prefix()))
            client.loaded_modules().remove(name);
    std::vector<fs::path> wrappers;
    for (const auto& entry : fs::directory_iterator(client.wrapper_folder())) {
        std::ofstream(entry.path(), std::ios::trunc) << "damaged";
        wrappers.push_back(entry.path());
    }
    ASSERT_GE(wrappers.size(), 3u);
    const auto saved = reader_test::environment("LOCALAPPDATA");
    test_support::unset_environment("LOCALAPPDATA");

    Auto speech;
    test_support::set_environment("LOCALAPPDATA", saved);
    EXPECT_EQ(names(speech), (Lines{"System Access", "NVDA", "jaws", "Window-Eyes", "Dolphin",
                                    "PC Talker", "ZDSR", "sapi5"}));
    for (const fs::path& wrapper : wrappers) {
        std::ifstream in(wrapper);
        std::string first_line;
        std::getline(in, first_line);
        EXPECT_EQ(first_line, "nativegate-automation-wrapper 1") << wrapper;
    }
    forget_calls();
    speech.speak("101, 200", true);
    EXPECT_EQ(servers_.sapi.calls(), (Lines{kPurge, kMarkup}));
}

}  // namespace
