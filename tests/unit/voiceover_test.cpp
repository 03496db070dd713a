// The VoiceOver back-end and the macOS list of back-ends, on a POSIX build,
// against a fake osascript on the search path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "errors/error_kinds.hpp"
#include "macos_speech/apple_script.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/voiceover.hpp"

namespace {

namespace fs = std::filesystem;
using macos_speech::AppleScriptError;
using vox_relay::outputs::Auto;
using vox_relay::outputs::macos_backends;
using vox_relay::outputs::VoiceOver;

// The scripts that run on a Mac, line by line. The first argument of each
// call names the request; VoiceOver's command "output" takes the text, the
// second argument.
const std::vector<std::string> kOutputScript = {
    "on run argv",
    "tell application \"voiceover\" to output (item 2 of argv)",
    "end run",
};
// Asks whether VoiceOver runs; the test sets the fake's answer through running().
const std::vector<std::string> kIsRunningScript = {
    "on run argv",
    "return application \"voiceover\" is running",
    "end run",
};

// One call of osascript: the lines of its script, then the arguments after them.
struct Call {
    std::vector<std::string> script;
    std::vector<std::string> arguments;
    // Defaulted equality lets EXPECT_EQ compare whole lists of calls.
    bool operator==(const Call&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup, so a failed comparison shows each script line
// and argument in brackets.
void PrintTo(const Call& call, std::ostream* out) {
    *out << "script";
    for (const auto& line : call.script) *out << " [" << line << "]";
    *out << ", arguments";
    for (const auto& argument : call.arguments) *out << " [" << argument << "]";
}

class VoiceOverBackend : public ::testing::Test {
  protected:
    void SetUp() override {
        // PATH is saved so that with_bridge can put the fake in front of it and TearDown can
        // restore it.
        saved_path_ = std::getenv("PATH");
        work_ = test_support::program_folder() / "voiceover_scratch";
        fs::remove_all(work_);
        // The empty folder serves without_bridge as a PATH with no osascript in it.
        fs::create_directories(work_ / "empty");
        ::setenv("FAKE_OSASCRIPT_DIR", work_.c_str(), 1);
        with_bridge();
        // Each test starts with the fake osascript found first and VoiceOver reported as not
        // running.
        running("false");
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("FAKE_OSASCRIPT_DIR");
        fs::remove_all(work_);
    }

    // Puts the fixtures' fake osascript folder first, so it wins over any real osascript later on
    // PATH.
    void with_bridge() {
        ::setenv("PATH",
                 (std::string(PH_TEST_FIXTURES_DIR "/fake_osascript:") + saved_path_).c_str(), 1);
    }
    // PATH then holds only an empty folder, so no osascript can be found.
    void without_bridge() { ::setenv("PATH", (work_ / "empty").c_str(), 1); }
    void running(const std::string& answer) { std::ofstream(work_ / "running") << answer << "\n"; }
    // While the fail file exists the fake reports this message as a failure; tests remove the file
    // to recover.
    void failing(const std::string& message) { std::ofstream(work_ / "fail") << message << "\n"; }

    // The calls osascript received since the last look, in order.
    std::vector<Call> calls() {
        std::vector<fs::path> records;
        // With no calls folder, osascript has not run since the last look.
        if (fs::exists(work_ / "calls"))
            for (const auto& entry : fs::directory_iterator(work_ / "calls"))
                records.push_back(entry.path());
        // Directory iteration order is unspecified, so the records are sorted by name.
        std::sort(records.begin(), records.end());
        std::vector<Call> result;
        for (const auto& record : records) {
            std::ifstream in(record, std::ios::binary);
            std::vector<std::string> words;
            // Each record holds the NUL-separated argv of one call.
            for (std::string word; std::getline(in, word, '\0');) words.push_back(word);
            Call call;
            std::size_t i = 0;
            // Leading "-e" and line pairs are the script; everything after the last pair is an
            // argument. A spoken "-e" follows the request name, so it stays an argument.
            for (; i + 1 < words.size() && words[i] == "-e"; i += 2)
                call.script.push_back(words[i + 1]);
            call.arguments.assign(words.begin() + static_cast<std::ptrdiff_t>(i), words.end());
            result.push_back(call);
        }
        // Deleting the records makes the next calls() return only newer calls.
        fs::remove_all(work_ / "calls");
        return result;
    }

    std::string saved_path_;
    fs::path work_;
};

TEST_F(VoiceOverBackend, WithoutOsascriptConstructionFailsWithTheBridgesError) {
    without_bridge();
    // VoiceOver looks for osascript as soon as it is constructed.
    EXPECT_THROW(VoiceOver(), errors::OSError);
    // Not an OutputError: Auto does not drop the back-end but fails with it.
    try {
        Auto speech(macos_backends());
        ADD_FAILURE() << "Auto was made without the bridge";
    } catch (const vox_relay::outputs::OutputError&) {
        ADD_FAILURE() << "the bridge's failure became an OutputError";
    } catch (const errors::OSError& error) {
        // The message must name osascript so the user can see what is missing.
        EXPECT_NE(std::string(error.what()).find("osascript"), std::string::npos) << error.what();
    }
}

TEST_F(VoiceOverBackend, SpeakSendsOneOutputWithTheTextWhateverTheInterrupt) {
    VoiceOver voiceover;
    voiceover.speak("101, 200");
    // The interrupt flag changes nothing: both calls send the same output request.
    voiceover.speak("102, 200", true);
    const auto sent = calls();
    EXPECT_EQ(sent, (std::vector<Call>{{kOutputScript, {"output", "101, 200"}},
                                       {kOutputScript, {"output", "102, 200"}}}));
    // silence is an output request with empty text.
    voiceover.silence();
    EXPECT_EQ(calls(), (std::vector<Call>{{kOutputScript, {"output", ""}}}));
}

TEST_F(VoiceOverBackend, TheTextTravelsAsDataNeverAsScript) {
    VoiceOver voiceover;
    // Quotes, AppleScript statements, option-like words and line breaks must each arrive unchanged
    // as one argument.
    const std::vector<std::string> texts = {
        "\"quoted\" and 'single'",
        "back\\slash \\\" \\n",
        "\" & (do shell script \"touch /tmp/pointer_herald_pwned\") & \"",
        "end tell\ndo shell script \"id\"\ntell application \"Finder\"",
        "\xC2\xAB"
        "data utxt0041\xC2\xBB",
        "-e",
        "-s",
        "line one\rline two\n",
        "Zo\xC3\xAB \xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x81",
    };
    for (const auto& text : texts) {
        voiceover.speak(text);
        const auto sent = calls();
        // Each speak makes exactly one osascript call.
        ASSERT_EQ(sent.size(), 1u) << text;
        EXPECT_EQ(sent[0].script, kOutputScript) << text;
        EXPECT_EQ(sent[0].arguments, (std::vector<std::string>{"output", text}));
    }
}

// Each bad byte is one U+FFFD: the truncated "E2 82" gives two.
TEST_F(VoiceOverBackend, MalformedUtf8ArrivesAsReplacementCharacters) {
    VoiceOver voiceover;
    // FF, the C3 cut short by "(" and the truncated E2 82 each become replacement characters, four
    // in all.
    voiceover.speak(
        "a\xFF"
        "b\xC3(c\xE2\x82");
    // The length of 10 keeps the NUL, which is dropped because an argv string cannot hold one.
    voiceover.speak(std::string("nul\0inside", 10));
    const auto sent = calls();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].arguments.at(1),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD(c\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(sent[1].arguments.at(1), "nulinside");
}

TEST_F(VoiceOverBackend, IsActiveFollowsVoiceOverAtEveryCall) {
    VoiceOver voiceover;
    EXPECT_FALSE(voiceover.is_active());
    running("true");
    EXPECT_TRUE(voiceover.is_active());
    EXPECT_TRUE(voiceover.is_active());
    running("false");
    EXPECT_FALSE(voiceover.is_active());
    const auto asked = calls();
    // Nothing is cached: four is_active calls make four isrunning requests.
    ASSERT_EQ(asked.size(), 4u);
    for (const auto& call : asked) EXPECT_EQ(call, (Call{kIsRunningScript, {"isrunning"}}));
}

TEST_F(VoiceOverBackend, AFailingBridgeIsAnErrorNeverFalse) {
    VoiceOver voiceover;
    failing("execution error: VoiceOver got an error: Connection is invalid. (-609)");
    // Each of the three operations must surface the fake's failure message as an AppleScriptError.
    for (const auto& attempt : std::vector<std::function<void()>>{[&] { voiceover.is_active(); },
                                                                  [&] { voiceover.speak("x"); },
                                                                  [&] { voiceover.silence(); }}) {
        try {
            attempt();
            ADD_FAILURE() << "the failure went unnoticed";
        } catch (const AppleScriptError& error) {
            EXPECT_STREQ(error.what(),
                         "execution error: VoiceOver got an error: Connection is invalid. (-609)");
        }
    }
    fs::remove(work_ / "fail");
    // An answer that is neither true nor false is also an error rather than false.
    running("maybe");
    EXPECT_THROW(voiceover.is_active(), AppleScriptError);
}

TEST_F(VoiceOverBackend, SettingsBrailleAndConstructionWithOptions) {
    VoiceOver voiceover(vox_relay::outputs::Options{{"anything", 1}});
    EXPECT_EQ(voiceover.settings().name, "VoiceOver");
    EXPECT_EQ(voiceover.settings().priority, 100);
    EXPECT_FALSE(voiceover.settings().system_output);
    EXPECT_FALSE(voiceover.settings().lib32.has_value());
    EXPECT_FALSE(voiceover.settings().lib64.has_value());
    EXPECT_EQ(voiceover.is_system_output(), false);
    // braille answers false without running osascript, as the empty call list confirms.
    EXPECT_EQ(voiceover.braille("x"), false);
    EXPECT_EQ(voiceover.lib(), nullptr);
    EXPECT_TRUE(calls().empty()) << "braille reached VoiceOver";
}

TEST_F(VoiceOverBackend, TheMacosListHoldsVoiceOverAndAutoSpeaksThroughItWhileItRuns) {
    const auto classes = macos_backends();
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].name(), "VoiceOver");
    // With a single class, sorting by priority still puts VoiceOver first.
    EXPECT_EQ(vox_relay::outputs::sorted_by_priority(classes)[0].name(), "VoiceOver");
    Auto speech(classes);
    speech.speak("1, 2", true);
    // While VoiceOver is off, Auto only asks isrunning and speaks nothing.
    EXPECT_EQ(calls().size(), 1u) << "only the activity test while VoiceOver is off";
    running("true");
    speech.speak("3, 4", true);
    const auto sent = calls();
    EXPECT_EQ(sent, (std::vector<Call>{{kIsRunningScript, {"isrunning"}},
                                       {kOutputScript, {"output", "3, 4"}}}));
    failing("execution error");
    // A failure of the bridge propagates out of Auto's speak.
    EXPECT_THROW(speech.speak("5, 6"), AppleScriptError);
}

}  // namespace
