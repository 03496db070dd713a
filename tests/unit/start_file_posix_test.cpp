// start_file elsewhere than on Windows, against a fake "open" on the search path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The state letter of a process ('Z' for a zombie), or nothing once it is gone.
std::optional<char> process_state(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos || end_of_name + 2 >= text.size()) return std::nullopt;
    return text[end_of_name + 2];
}

// A pipe whose end `kept` stays with this process alone (closed when it
// starts a program), while a program it starts inherits the other end.
struct Pipe {
    enum End { read_end = 0, write_end = 1 };
    explicit Pipe(End kept) {
        if (::pipe(ends) != 0 || ::fcntl(ends[kept], F_SETFD, FD_CLOEXEC) != 0)
            ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
    }
    ~Pipe() {
        close(read_end);
        close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void close(End end) {
        if (ends[end] >= 0) ::close(ends[end]);
        ends[end] = -1;
    }
    int ends[2] = {-1, -1};
};

// Reads `fd` until its end of file: every copy of the other end is closed.
// False when that takes longer than a minute.
bool reaches_end_of_file(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno != EINTR) return false;
        if (polled <= 0) continue;
        char buffer[64];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0 && errno != EINTR) return false;
    }
}

struct Call {
    int pid = 0;
    std::vector<std::string> arguments;
};

// Puts the fake "open" first on the search path for one test. Each "open"
// started inherits two pipes, as a program inherits every open file it is not
// kept from: it stays until this process closes the write end of `release_`
// (or dies), and holds the write end of `running_` until it ends, so that
// the test knows when every one of them has gone.
class StartFile : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_path_ = std::getenv("PATH");
        work_ = fs::path(hostkit::paths::app_path()) / "start_file_scratch";
        fs::remove_all(work_);
        fs::create_directories(work_ / "empty");
        record_ = work_ / "record";
        ::setenv("PATH", (std::string(PH_TEST_FIXTURES_DIR "/fake_open:") + saved_path_).c_str(),
                 1);
        ::setenv("FAKE_OPEN_RECORD", record_.c_str(), 1);
        ::setenv("FAKE_OPEN_RELEASE_FD", std::to_string(release_.ends[Pipe::read_end]).c_str(), 1);
    }
    void TearDown() override {
        release_open();
        running_.close(Pipe::write_end);
        EXPECT_TRUE(reaches_end_of_file(running_.ends[Pipe::read_end]))
            << "a fake open is still running a minute after its release";
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("FAKE_OPEN_RECORD");
        ::unsetenv("FAKE_OPEN_RELEASE_FD");
        fs::remove_all(work_);
    }

    // Lets every fake "open", started or still to start, end.
    void release_open() { release_.close(Pipe::write_end); }

    Call wait_for_call() {
        EXPECT_TRUE(eventually([&] { return fs::exists(record_); })) << "open was not started";
        std::ifstream in(record_, std::ios::binary);
        Call call;
        std::string line;
        std::getline(in, line);
        call.pid = std::atoi(line.c_str());
        for (std::string argument; std::getline(in, argument, '\0');)
            call.arguments.push_back(argument);
        fs::remove(record_);
        return call;
    }

    std::string saved_path_;
    fs::path work_, record_;
    Pipe release_{Pipe::write_end};
    Pipe running_{Pipe::read_end};
};

TEST_F(StartFile, ReturnsWhileOpenRunsAndLeavesNoZombie) {
    hostkit::paths::start_file("report.txt");
    const Call call = wait_for_call();
    EXPECT_EQ(call.arguments, std::vector<std::string>{"report.txt"});
    // start_file has returned, and open is still running.
    ASSERT_GT(call.pid, 0);
    EXPECT_NE(process_state(call.pid).value_or('?'), 'Z');
    release_open();
    EXPECT_TRUE(eventually([&] { return !process_state(call.pid).has_value(); }))
        << "open finished but stays as state " << process_state(call.pid).value_or('?');
}

TEST_F(StartFile, TheNameReachesOpenAsOneArgumentWithoutAShell) {
    release_open();
    const std::string marker = (work_ / "shell ran").string();
    for (const std::string& name : std::vector<std::string>{
             "My report.txt", "it's \"quoted\".txt", "a;touch '" + marker + "';b", "$(touch x)`id`",
             "-n", "*", "two\nlines", "Zo\xC3\xAB \xE6\x96\x87\xE6\xA1\xA3.txt", "bad \xFF byte"}) {
        hostkit::paths::start_file(name);
        EXPECT_EQ(wait_for_call().arguments, std::vector<std::string>{name});
    }
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(StartFile, WithoutOpenOnTheSearchPathItIsAnOSError) {
    ::setenv("PATH", (work_ / "empty").c_str(), 1);
    try {
        hostkit::paths::start_file("report.txt");
        ADD_FAILURE() << "started without open";
    } catch (const errors::OSError& error) {
        EXPECT_NE(std::string(error.what()).find("'open'"), std::string::npos) << error.what();
    }
}

}  // namespace
