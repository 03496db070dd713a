/*
 * Drives pointer_herald::run_polling_loop with scripted readings and a scripted speech back-end.
 * The shared journal then shows which readings were spoken and that the wait comes before every
 * read. Each test also checks that Ctrl+C ends the loop with status 0 and a "Terminating." line,
 * while other errors escape it. The fixture's tests stop the loop with a real SIGINT caught by the
 * installed handler, so they are skipped on Windows. The pace test throws errors::Interrupted from
 * an injected wait instead, so it runs everywhere.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <vector>

#include "errors/error_kinds.hpp"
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
        // at() throws std::out_of_range if the loop reads again after the last reading, so a loop
        // that misses the Ctrl+C fails loudly instead of running on.
        const Reading reading = readings.at(taken++);
        // The SIGINT goes out before the last reading is returned, so the loop has to notice it in
        // the very cycle that takes that reading.
        if (taken == readings.size()) send_ctrl_c();
        return reading;
    }
};

class PollingLoop : public ::testing::Test {
  protected:
    void SetUp() override {
        SKIP_WITHOUT_SIGINT();
        journal().clear();
        // Installed for each test after the journal is cleared, so that the SIGINT from
        // send_ctrl_c reaches the loop instead of ending the test process.
        platform::install_interrupt_handler();
    }
};

TEST_F(PollingLoop, SpeaksEachNewPositionOnceAndStopsAtCtrlC) {
    test_support::Script reader = test_support::named("reader");
    vox_relay::outputs::Auto speech({test_support::scripted_class(reader)});
    // (0, 0) matches the tracker's starting position, and neither the repeats nor the empty
    // reading bring a change. Only 500, 300 and -1280, 35 are spoken, each after an is_active
    // check.
    Playback playback{{PointerPosition{0, 0}, PointerPosition{500, 300}, PointerPosition{500, 300},
                       std::nullopt, PointerPosition{500, 300}, PointerPosition{-1280, 35}}};
    testing::internal::CaptureStdout();
    const auto started = std::chrono::steady_clock::now();
    // std::ref keeps the taken count in playback itself rather than in any copy of the reader the
    // loop makes.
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

// The loop is paced by its wait alone: every cycle, the first included, asks
// for 0.05 seconds before it reads the pointer, whether or not the reading
// brings a new position.
TEST(PollingLoopPace, EachCycleWaitsAFiftiethOfASecondThenReads) {
    journal().clear();
    test_support::Script reader = test_support::named("reader");
    vox_relay::outputs::Auto speech({test_support::scripted_class(reader)});
    const std::vector<Reading> readings = {PointerPosition{0, 0}, PointerPosition{10, 20},
                                           PointerPosition{10, 20}, PointerPosition{10, 21}};
    std::size_t taken = 0;
    const auto read = [&]() -> Reading {
        journal().push_back("read");
        return readings.at(taken++);
    };
    // Ctrl+C in the wait after the last reading.
    const auto wait = [&](std::chrono::nanoseconds duration) {
        std::ostringstream entry;
        entry << "wait " << std::chrono::duration<double>(duration).count() << " s";
        journal().push_back(entry.str());
        // Thrown in the wait that follows the fourth read, so the journal ends with a wait and no
        // fifth read.
        if (taken == readings.size()) throw errors::Interrupted{};
    };
    testing::internal::CaptureStdout();
    const int status = pointer_herald::run_polling_loop(speech, read, wait);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Terminating.\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(journal(), (Lines{"wait 0.05 s", "read", "wait 0.05 s", "read", "reader.is_active",
                                "reader.speak 10, 20 (interrupt)", "wait 0.05 s", "read",
                                "wait 0.05 s", "read", "reader.is_active",
                                "reader.speak 10, 21 (interrupt)", "wait 0.05 s"}));
}

TEST_F(PollingLoop, CtrlCDuringAnActivityTestIsNotAbsorbed) {
    // Like the screen-reader back-ends, this one turns every failure into "not active".
    test_support::Script reader = test_support::named("reader");
    // The reader answers "inactive" while Ctrl+C is pending. The loop must still stop instead of
    // reading again.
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
    // One read only: the interrupt raised during the first activity test ends the loop before a
    // second cycle.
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
    // The error leaves the loop without the "Terminating." line that Ctrl+C produces.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
