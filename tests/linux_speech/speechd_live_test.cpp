// The Speech Dispatcher back-end against a real server started by
// with_speechd.sh, whose output module records each text it is given in
// $SPEECHD_SPOKEN and each text it finished in $SPEECHD_FINISHED, and takes a
// while over each (with_speechd.sh's SECONDS_PER_TEXT, 2 s in CTest).
//
// Every text is said with SSIP's priority "text", which interrupts itself:
// of several such texts only the latest is sure to be said, and the others
// are cancelled, whether or not the module has begun them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "errors/error_kinds.hpp"
#include "platform/broken_pipe.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using vox_relay::outputs::SpeechDispatcher;
using Lines = std::vector<std::string>;

// How long the server may take over anything: far more than it needs.
constexpr auto kPatience = 60s;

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

void empty_the_records() {
    std::ofstream(environment("SPEECHD_SPOKEN"), std::ios::trunc);
    std::ofstream(environment("SPEECHD_FINISHED"), std::ios::trunc);
}

bool contains(const Lines& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

std::string listed(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += "[" + line + "] ";
    return text;
}

class LiveSpeechDispatcher : public testing::Test {
  protected:
    void SetUp() override {
        if (environment("SPEECHD_ADDRESS").empty()) GTEST_SKIP() << "run under with_speechd.sh";
        empty_the_records();
    }
};

TEST_F(LiveSpeechDispatcher, OfTwoTextsTheLastIsSpokenToItsEnd) {
    SpeechDispatcher sd;
    ASSERT_TRUE(sd.is_active());
    sd.speak("101, 200");
    sd.speak("101, 201");
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 201"); })) << listed(spoken());
    // A third text, once the second is done, shows that nothing of the first
    // was left to come.
    sd.speak("101, 202");
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 202"); })) << listed(spoken());
    // The first one was cancelled before the module had it, or cut off (or,
    // on a slow enough machine, done) before the second began.
    const Lines two = {"101, 201", "101, 202"};
    const Lines three = {"101, 200", "101, 201", "101, 202"};
    const Lines given = spoken();
    EXPECT_TRUE(given == two || given == three) << listed(given);
    const Lines done = finished();
    EXPECT_TRUE(done == two || done == three) << listed(done);
}

TEST_F(LiveSpeechDispatcher, InterruptingSpeakCancelsTheTextBeingSpoken) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([] { return spoken() == Lines{"101, 200"}; })) << listed(spoken());
    sd.speak("101, 201", true);
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 201"); })) << listed(spoken());
    // A wrongly queued first text would come between the second and this one.
    sd.speak("101, 202");
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 202"); })) << listed(spoken());
    EXPECT_EQ(spoken(), (Lines{"101, 200", "101, 201", "101, 202"}));
    EXPECT_EQ(finished(), (Lines{"101, 201", "101, 202"}));
}

TEST_F(LiveSpeechDispatcher, IsSpeakingFromBeginUntilEnd) {
    SpeechDispatcher sd;
    EXPECT_FALSE(sd.is_speaking());
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([&] { return sd.is_speaking(); }));
    // BEGIN came before the module was done with the text.
    EXPECT_TRUE(finished().empty());
    ASSERT_TRUE(eventually([&] { return !sd.is_speaking(); }));
    // END came after it.
    EXPECT_EQ(finished(), (Lines{"101, 200"}));
}

TEST_F(LiveSpeechDispatcher, SilenceEndsTheSpeaking) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    // Silence once the module has the text, so that it is cut off, not
    // merely dropped from the queue.
    ASSERT_TRUE(eventually([&] { return sd.is_speaking() && spoken() == Lines{"101, 200"}; }));
    sd.silence();
    ASSERT_TRUE(eventually([&] { return !sd.is_speaking(); }));
    // A second text shows whether anything of the first was still to come.
    sd.speak("101, 201");
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 201"); })) << listed(spoken());
    EXPECT_EQ(spoken(), (Lines{"101, 200", "101, 201"}));
    EXPECT_EQ(finished(), (Lines{"101, 201"}));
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

bool has_ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field, state;
    // pid, (name), state; the name holds no blank here.
    if (!(stat >> field >> field >> state)) return true;
    return state == "Z";
}

// Kills a server and its modules at once, as a crash would, and waits for
// it. Its process id is its process group's (see speechd.sh).
void kill_server(pid_t pid) {
    ASSERT_EQ(::kill(-pid, SIGKILL), 0) << std::strerror(errno);
    ASSERT_TRUE(eventually([pid] { return has_ended(pid); }));
}

std::string socket_path() {
    const std::string address = environment("SPEECHD_ADDRESS");
    const std::string scheme = "unix_socket:";
    return address.rfind(scheme, 0) == 0 ? address.substr(scheme.size()) : "";
}

bool accepts_connections(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A new server on the same socket, the test's own ($SPEECHD_SERVE); killed
// when it goes.
class NewServer {
  public:
    NewServer() {
        std::filesystem::remove(socket_path());
        const std::string serve = environment("SPEECHD_SERVE");
        char* argv[] = {const_cast<char*>(serve.c_str()), nullptr};
        if (::posix_spawn(&pid_, serve.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
    }
    ~NewServer() { kill(); }
    NewServer(const NewServer&) = delete;
    NewServer& operator=(const NewServer&) = delete;

    bool started() const {
        return pid_ != 0 && eventually([] { return accepts_connections(socket_path()); });
    }

    void kill() {
        if (pid_ == 0) return;
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

  private:
    pid_t pid_ = 0;
};

// Ends the server: run it alone (CTest does).
TEST_F(LiveSpeechDispatcher, ServerKilledWhileConnected) {
    SpeechDispatcher sd;
    sd.speak("101, 200");
    ASSERT_TRUE(eventually([&] { return sd.is_speaking() && spoken() == Lines{"101, 200"}; }));
    kill_server(std::stoi(environment("SPEECHD_PID")));

    // Restarted on the same socket: the next texts go to the new server,
    // which reports their events as the old one did.
    empty_the_records();
    NewServer server;
    ASSERT_TRUE(server.started());
    EXPECT_NO_THROW(sd.speak("101, 201", true));
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 201"); })) << listed(spoken());
    EXPECT_TRUE(eventually([&] { return !sd.is_speaking(); }));
    EXPECT_NO_THROW(sd.speak("101, 202"));
    ASSERT_TRUE(eventually([] { return contains(finished(), "101, 202"); })) << listed(spoken());
    EXPECT_EQ(spoken(), (Lines{"101, 201", "101, 202"}));

    // Gone for good: an ordinary error, soon.
    server.kill();
    expect_ordinary_error_within([&] { sd.speak("101, 203", true); }, kPatience);
    expect_ordinary_error_within([&] { sd.speak("101, 204"); }, kPatience);
}

TEST(NoSpeechDispatcher, AFailedConnectionPrintsOneLineAndLeavesItInactive) {
    const std::string saved = environment("SPEECHD_ADDRESS");
    ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/pointer_herald/speechd.sock", 1);
    testing::internal::CaptureStdout();
    SpeechDispatcher sd;
    const std::string out = testing::internal::GetCapturedStdout();
    ::setenv("SPEECHD_ADDRESS", saved.c_str(), 1);
    EXPECT_FALSE(sd.is_active());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_NE(out.find("/nonexistent/pointer_herald/speechd.sock"), std::string::npos) << out;
    EXPECT_THROW(sd.speak("101, 200"), errors::AttributeLookupError);
}

}  // namespace

int main(int argc, char** argv) {
    // As the announcer does: a server that goes away fails a request.
    platform::ignore_broken_pipes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
