// The Speech Dispatcher back-end against a real server started by
// with_speechd.sh, whose output module records each text it is given in
// $SPEECHD_SPOKEN and each text it finished in $SPEECHD_FINISHED, and takes a
// while over each (with_speechd.sh's SECONDS_PER_TEXT, 2 s in CTest).
//
// Every text is said with SSIP's priority "text", which interrupts itself:
// of several such texts only the latest is sure to be said, and the others
// are cancelled, whether or not the module has begun them.
//
// SilentSpeechDispatcher runs without such a server: the real client against
// servers of its own that take the connection and never answer.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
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
#include "eventually.hpp"
#include "linux_speech/speechd_library.hpp"
#include "linux_speech/ssip_client.hpp"
#include "platform/broken_pipe.hpp"
#include "platform/interrupt.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using test_support::eventually;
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

// A server that takes every connection and never answers: the silent_server
// fixture ($SILENT_SERVER) on a socket of the test's own. It ends with the
// test (SIGTERM) or, left running, as soon as the test process has gone.
class SilentServer {
  public:
    explicit SilentServer(const std::filesystem::path& folder)
        : socket_(folder / "speechd.sock"), log_(folder / "accepted.log") {
        const std::string program = environment("SILENT_SERVER");
        if (program.empty()) return;
        int ready[2];
        if (::pipe(ready) != 0) return;
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(1);
            ::dup2(ready[1], STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), "-l", log_.c_str(), socket_.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // "listening" once the socket listens; nothing when it cannot start.
        char reply[16] = {};
        pollfd wait_for{ready[0], POLLIN, 0};
        if (pid_ > 0 && ::poll(&wait_for, 1, static_cast<int>(ms(kPatience))) == 1 &&
            ::read(ready[0], reply, sizeof reply - 1) > 0)
            listening_ = std::string(reply) == "listening\n";
        ::close(ready[0]);
    }
    ~SilentServer() { stop(); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    bool listening() const { return listening_; }
    std::string address() const { return "unix_socket:" + socket_.string(); }
    std::size_t accepted() const { return read_lines(log_.string(), false).size(); }

    // Closes the connections it took.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

    // Leaves it running when the test ends: it goes with the test process.
    void outlive_the_test() { pid_ = 0; }

  private:
    static long ms(std::chrono::milliseconds duration) { return duration.count(); }

    std::filesystem::path socket_;
    std::filesystem::path log_;
    pid_t pid_ = 0;
    bool listening_ = false;
};

std::size_t entries_in(const char* folder) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
    return count;
}
// The threads of this process, and its open file descriptors.
std::size_t threads() { return entries_in("/proc/self/task"); }
std::size_t descriptors() { return entries_in("/proc/self/fd"); }

// Speech Dispatcher's real client library against silent servers: the
// connection is given up on in bounded time. Run without a speech server:
// every connection goes to the test's own silent servers.
class SilentSpeechDispatcher : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(environment("SILENT_SERVER").empty()) << "SILENT_SERVER names no program";
        std::string folder =
            (std::filesystem::temp_directory_path() / "pointer_herald-silent-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr) << std::strerror(errno);
        folder_ = folder;
        saved_address_ = environment("SPEECHD_ADDRESS");
    }
    void TearDown() override {
        ::setenv("SPEECHD_ADDRESS", saved_address_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // A silent server in a folder of its own; the client connects to it.
    std::unique_ptr<SilentServer> start_server(const std::string& name) {
        std::filesystem::create_directory(folder_ / name);
        auto server = std::make_unique<SilentServer>(folder_ / name);
        // Never connect while nothing listens: libspeechd would start a
        // real server there (autospawn).
        if (server->listening()) ::setenv("SPEECHD_ADDRESS", server->address().c_str(), 1);
        return server;
    }

    const linux_speech::SpeechdLibrary library_ = linux_speech::load_speechd_library();
    std::filesystem::path folder_;
    std::string saved_address_;
};

TEST_F(SilentSpeechDispatcher, TheClientGivesUpAfterItsPatienceAndTheAttemptEndsWithTheServer) {
    const std::size_t threads_before = threads();
    const std::size_t descriptors_before = descriptors();
    auto server = start_server("a");
    ASSERT_TRUE(server->listening());
    const auto start = std::chrono::steady_clock::now();
    try {
        // A server listens: the short patience is the one that applies.
        linux_speech::SSIPClient client(library_, "", {500ms, 10min});
        ADD_FAILURE() << "connected to a server that never answers";
    } catch (const linux_speech::SSIPCommunicationError& error) {
        EXPECT_STREQ(error.what(), "Speech Dispatcher did not answer within 0.5 seconds.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
    // It was the server that held it up, and the attempt still waits there.
    EXPECT_GE(server->accepted(), 1u);
    EXPECT_GT(threads(), threads_before);
    // Once the server closes the connection libspeechd returns, and the
    // attempt ends with nothing left behind.
    server->stop();
    EXPECT_TRUE(eventually([&] { return threads() == threads_before; }))
        << threads() << " threads, " << threads_before << " before";
    EXPECT_TRUE(eventually([&] { return descriptors() == descriptors_before; }))
        << descriptors() << " descriptors, " << descriptors_before << " before";
}

// The back-end with its own patience: the failure of its connection, on one
// line of standard output, and no connection.
TEST_F(SilentSpeechDispatcher, TheBackEndPrintsWhyAndStaysInactive) {
    const std::size_t threads_before = threads();
    auto server = start_server("b");
    ASSERT_TRUE(server->listening());
    testing::internal::CaptureStdout();
    SpeechDispatcher sd;
    // The capture flushes every stream: see the last test.
    server->stop();
    ASSERT_TRUE(eventually([&] { return threads() == threads_before; }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Speech Dispatcher did not answer within 5 seconds.\n");
    EXPECT_FALSE(sd.is_active());
    EXPECT_THROW(sd.speak("101, 200"), errors::AttributeLookupError);
}

// Left waiting when the test ends, the attempt sees the process exit over it.
// Keep this test last: libspeechd's reader holds the lock of its connection's
// stream while it waits for the server, so that nothing after this may flush
// every stream (fflush(NULL), as gtest's capture of standard output does).
TEST_F(SilentSpeechDispatcher, CtrlCWhileConnectingEndsTheWaitAsTheInterrupt) {
    platform::install_interrupt_handler();
    auto server = start_server("c");
    ASSERT_TRUE(server->listening());
    // Ctrl+C once the server took a connection, from another thread.
    std::thread presser([&server] {
        if (eventually([&server] { return server->accepted() >= 1; })) ::kill(::getpid(), SIGINT);
    });
    // Far more than the test waits: only Ctrl+C can end the wait in time.
    EXPECT_THROW(linux_speech::SSIPClient(library_, "", {10min, 10min}), errors::Interrupted);
    presser.join();
    EXPECT_NO_THROW(platform::raise_if_interrupted());
    server->outlive_the_test();
}

}  // namespace

int main(int argc, char** argv) {
    // As the announcer does: a server that goes away fails a request.
    platform::ignore_broken_pipes();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
