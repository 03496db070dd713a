// The Speech Dispatcher back-end against a real server started by
// with_speechd.sh, whose output module records each text it is given in
// $SPEECHD_SPOKEN and each text it finished in $SPEECHD_FINISHED.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "errors/error_kinds.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

namespace {

using namespace std::chrono_literals;
using vox_relay::outputs::SpeechDispatcher;
using Lines = std::vector<std::string>;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

Lines read_lines(const std::string& file, bool drop_time_stamp) {
    Lines lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(drop_time_stamp ? line.substr(line.find(' ') + 1) : line);
    return lines;
}

Lines spoken() { return read_lines(environment("SPEECHD_SPOKEN"), true); }
Lines finished() { return read_lines(environment("SPEECHD_FINISHED"), false); }

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

class LiveSpeechDispatcher : public testing::Test {
  protected:
    void SetUp() override {
        if (environment("SPEECHD_ADDRESS").empty()) GTEST_SKIP() << "run under with_speechd.sh";
        std::ofstream(environment("SPEECHD_SPOKEN"), std::ios::trunc);
        std::ofstream(environment("SPEECHD_FINISHED"), std::ios::trunc);
    }
};

// The server's module takes a while over each text (with_speechd.sh's
// SECONDS_PER_TEXT, 0.4 s in CTest).
TEST_F(LiveSpeechDispatcher, SpeaksEachTextInOrder) {
    SpeechDispatcher sd;
    ASSERT_TRUE(sd.is_active());
    sd.speak("101, 200");
    sd.speak("101, 201");
    ASSERT_TRUE(eventually([] { return finished().size() == 2; }));
    EXPECT_EQ(spoken(), (Lines{"101, 200", "101, 201"}));
    EXPECT_EQ(finished(), (Lines{"101, 200", "101, 201"}));
}

TEST_F(LiveSpeechDispatcher, InterruptingSpeakCancelsTheTextBeingSpoken) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([] { return spoken().size() == 1; }));
    sd.speak("101, 201", true);
    ASSERT_TRUE(eventually([] { return !finished().empty(); }));
    // Give a wrongly queued first text the time to finish too.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(spoken(), (Lines{"101, 200", "101, 201"}));
    EXPECT_EQ(finished(), (Lines{"101, 201"}));
}

TEST_F(LiveSpeechDispatcher, IsSpeakingFromBeginUntilEnd) {
    SpeechDispatcher sd;
    EXPECT_FALSE(sd.is_speaking());
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([&] { return sd.is_speaking(); }));
    // BEGIN came before the module was done with the text.
    EXPECT_TRUE(finished().empty());
    ASSERT_TRUE(eventually([&] { return !sd.is_speaking(); }));
    EXPECT_EQ(finished(), (Lines{"101, 200"}));
}

TEST_F(LiveSpeechDispatcher, SilenceEndsTheSpeaking) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([&] { return sd.is_speaking(); }));
    sd.silence();
    ASSERT_TRUE(eventually([&] { return !sd.is_speaking(); }, 1000ms));
    std::this_thread::sleep_for(600ms);
    EXPECT_TRUE(finished().empty());
}

TEST_F(LiveSpeechDispatcher, AfterCloseItStaysActiveButCannotSpeak) {
    SpeechDispatcher sd;
    sd.close();
    EXPECT_TRUE(sd.is_active());
    EXPECT_THROW(sd.speak("101, 200"), errors::Error);
}

// Runs `call` on a thread of its own; fails the test instead of hanging.
void expect_ordinary_error_within(const std::function<void()>& call, std::chrono::seconds limit) {
    auto done = std::make_shared<std::promise<std::string>>();
    auto result = done->get_future();
    std::thread([call, done] {
        try {
            call();
            done->set_value("no error");
        } catch (const errors::Error& error) {
            done->set_value(std::string("ordinary error: ") + error.what());
        } catch (...) {
            done->set_value("some other exception");
        }
    }).detach();
    if (result.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "the call hung";
        std::_Exit(1);
    }
    const std::string outcome = result.get();
    EXPECT_EQ(outcome.rfind("ordinary error: ", 0), 0u) << outcome;
}

// Ends the server: run it alone (CTest does).
TEST_F(LiveSpeechDispatcher, ServerKilledWhileConnected) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([] { return spoken().size() == 1; }));
    ASSERT_EQ(::kill(std::stoi(environment("SPEECHD_PID")), SIGKILL), 0);
    std::this_thread::sleep_for(200ms);
    expect_ordinary_error_within([&] { sd.speak("101, 201", true); }, std::chrono::seconds(10));
    expect_ordinary_error_within([&] { sd.speak("101, 202"); }, std::chrono::seconds(10));
}

TEST(NoSpeechDispatcher, AFailedConnectionPrintsOneLineAndLeavesItInactive) {
    const std::string saved = environment("SPEECHD_ADDRESS");
    ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/pointer_herald/speechd.sock", 1);
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    SpeechDispatcher sd;
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();
    ::setenv("SPEECHD_ADDRESS", saved.c_str(), 1);
    EXPECT_FALSE(sd.is_active());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_NE(out.find("/nonexistent/pointer_herald/speechd.sock"), std::string::npos) << out;
    EXPECT_LT(took, 5s);
    EXPECT_THROW(sd.speak("101, 200"), errors::AttributeLookupError);
}

}  // namespace
