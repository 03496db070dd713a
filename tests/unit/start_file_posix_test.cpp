// start_file elsewhere than on Windows, against a fake "open" on the search path.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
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

struct Call {
    int pid = 0;
    std::vector<std::string> arguments;
};

// Puts the fake "open" first on the search path for one test.
class StartFile : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_path_ = std::getenv("PATH");
        work_ = fs::path(hostkit::paths::app_path()) / "start_file_scratch";
        fs::remove_all(work_);
        fs::create_directories(work_ / "empty");
        record_ = work_ / "record";
        release_ = work_ / "release";
        ::setenv("PATH", (std::string(PH_TEST_FIXTURES_DIR "/fake_open:") + saved_path_).c_str(),
                 1);
        ::setenv("FAKE_OPEN_RECORD", record_.c_str(), 1);
        ::setenv("FAKE_OPEN_RELEASE", release_.c_str(), 1);
    }
    void TearDown() override {
        std::ofstream(release_).put('\n');
        ::setenv("PATH", saved_path_.c_str(), 1);
        ::unsetenv("FAKE_OPEN_RECORD");
        ::unsetenv("FAKE_OPEN_RELEASE");
        fs::remove_all(work_);
    }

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
    fs::path work_, record_, release_;
};

TEST_F(StartFile, ReturnsWhileOpenRunsAndLeavesNoZombie) {
    hostkit::paths::start_file("report.txt");
    const Call call = wait_for_call();
    EXPECT_EQ(call.arguments, std::vector<std::string>{"report.txt"});
    // start_file has returned, and open is still running.
    ASSERT_GT(call.pid, 0);
    EXPECT_NE(process_state(call.pid).value_or('?'), 'Z');
    std::ofstream(release_).put('\n');
    EXPECT_TRUE(eventually([&] { return !process_state(call.pid).has_value(); }))
        << "open finished but stays as state " << process_state(call.pid).value_or('?');
}

TEST_F(StartFile, TheNameReachesOpenAsOneArgumentWithoutAShell) {
    std::ofstream(release_).put('\n');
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
