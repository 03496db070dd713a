#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "fake_outputs.hpp"
#include "platform/interrupt.hpp"
#include "pointer_herald/announcer.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace {

using platform::PointerPosition;
using test_support::journal;
using Lines = std::vector<std::string>;
using Reading = std::optional<PointerPosition>;

#ifdef _WIN32
#define SKIP_WITHOUT_SIGINT() GTEST_SKIP() << "Ctrl+C is sent as SIGINT only on POSIX systems"
void send_ctrl_c() {}
#else
#define SKIP_WITHOUT_SIGINT() (void)0
void send_ctrl_c() { std::raise(SIGINT); }
#endif

// Plays back readings; Ctrl+C arrives during the last one.
struct Playback {
    std::vector<Reading> readings;
    std::size_t taken = 0;
    Reading operator()() {
        const Reading reading = readings.at(taken++);
        if (taken == readings.size()) send_ctrl_c();
        return reading;
    }
};

class PollingLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_SIGINT();
        journal().clear();
        platform::install_interrupt_handler();
    }
};

TEST_F(PollingLoop, SpeaksEachNewPositionOnceAndStopsAtCtrlC) {
    test_support::Script reader = test_support::named("reader");
    vox_relay::outputs::Auto speech({test_support::scripted_class(reader)});
    Playback playback{{PointerPosition{0, 0}, PointerPosition{500, 300}, PointerPosition{500, 300},
                       std::nullopt, PointerPosition{500, 300}, PointerPosition{-1280, 35}}};
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    const int status = pointer_herald::run_polling_loop(speech, std::ref(playback));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Terminating.\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(playback.taken, playback.readings.size());
    EXPECT_EQ(journal(), (Lines{"reader.is_active", "reader.speak 500, 300 (interrupt)",
                                "reader.is_active", "reader.speak -1280, 35 (interrupt)"}));
    // Each reading waits its 0.05 seconds first.
    EXPECT_GE(elapsed, std::chrono::milliseconds(6 * 50));
}

TEST_F(PollingLoop, CtrlCDuringAnActivityTestIsNotAbsorbed) {
    // Like the screen-reader back-ends, this one turns every failure into "not active".
    test_support::Script reader = test_support::named("reader");
    reader.active = [] {
        send_ctrl_c();
        return false;
    };
    vox_relay::outputs::Auto speech({test_support::scripted_class(reader)});
    int reads = 0;
    testing::internal::CaptureStdout();
    const int status = pointer_herald::run_polling_loop(speech, [&]() -> Reading {
        ++reads;
        return PointerPosition{reads, reads};
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Terminating.\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(reads, 1);
}

TEST_F(PollingLoop, OtherErrorsLeaveTheLoop) {
    test_support::Script reader = test_support::named("reader");
    reader.active = []() -> bool { throw errors::RuntimeError("reader gone"); };
    vox_relay::outputs::Auto speech({test_support::scripted_class(reader)});
    testing::internal::CaptureStdout();
    EXPECT_THROW(pointer_herald::run_polling_loop(speech,
                                                  [] {
                                                      return Reading(PointerPosition{1, 2});
                                                  }),
                 errors::RuntimeError);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
