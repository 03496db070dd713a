// The Speech Dispatcher back-end over a fake client: what it asks of the
// client and how it follows the server's events.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "errors/error_kinds.hpp"
#include "fake_speech_client.hpp"
#include "platform/interrupt.hpp"
#include "vox_relay/outputs/e_speak.hpp"
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/speech_dispatcher.hpp"

namespace {

using linux_speech::CallbackType;
using test_support::FakeSpeechClient;
using test_support::TestSpeechDispatcher;
using Lines = std::vector<std::string>;

// Each test gets its own journal, and a non-null journal makes TestSpeechDispatcher build a fake
// client, so the back-end starts active.
std::shared_ptr<FakeSpeechClient::Journal> journal() {
    return std::make_shared<FakeSpeechClient::Journal>();
}

// The names from registered_backends must come out as Speech Dispatcher, then eSpeak, the same
// order as their priorities 100 and 101.
TEST(SpeechDispatcherBackend, SettingsAndRegistrationOrder) {
    const auto& sd = vox_relay::outputs::SpeechDispatcher::class_settings();
    EXPECT_EQ(sd.name, "Linux Speech Dispatcher");
    EXPECT_EQ(sd.priority, 100);
    EXPECT_FALSE(sd.system_output);
    EXPECT_FALSE(sd.lib32.has_value());
    EXPECT_FALSE(sd.lib64.has_value());
    const auto& es = vox_relay::outputs::ESpeak::class_settings();
    EXPECT_EQ(es.name, "Linux ESpeak");
    EXPECT_EQ(es.priority, 101);
    EXPECT_FALSE(es.system_output);
    Lines names;
    for (const auto& c : vox_relay::outputs::registered_backends()) names.push_back(c.name());
    EXPECT_EQ(names, (Lines{"Linux Speech Dispatcher", "Linux ESpeak"}));
}

TEST(SpeechDispatcherBackend, CallbackFollowsBeginEndAndCancel) {
    struct Case {
        bool before;
        CallbackType type;
        bool after;
    };
    // BEGIN always leaves it speaking and END or CANCEL always leave it silent; PAUSE, RESUME and
    // INDEX_MARK keep whatever it was, so {true, PAUSE} stays true and {false, PAUSE} stays false.
    const Case cases[] = {
        {false, CallbackType::BEGIN, true},     {true, CallbackType::BEGIN, true},
        {true, CallbackType::END, false},       {false, CallbackType::END, false},
        {true, CallbackType::CANCEL, false},    {false, CallbackType::CANCEL, false},
        {true, CallbackType::PAUSE, true},      {false, CallbackType::PAUSE, false},
        {true, CallbackType::RESUME, true},     {false, CallbackType::RESUME, false},
        {true, CallbackType::INDEX_MARK, true}, {false, CallbackType::INDEX_MARK, false},
    };
    for (const auto& c : cases) {
        TestSpeechDispatcher sd(journal());
        // A BEGIN first is the only way to put a fresh back-end into the speaking state.
        if (c.before) sd.callback(CallbackType::BEGIN);
        sd.callback(c.type);
        EXPECT_EQ(sd.is_speaking(), c.after)
            << "event " << static_cast<int>(c.type) << " while speaking=" << c.before;
    }
}

// Any CANCEL clears the speaking state, even one that arrives after a newer text's BEGIN; this
// test pins that behaviour.
TEST(SpeechDispatcherBackend, CancelOfTheCutOffTextAfterTheNewBeginLeavesItNotSpeaking) {
    TestSpeechDispatcher sd(journal());
    sd.callback(CallbackType::BEGIN);   // the old text
    sd.callback(CallbackType::BEGIN);   // the new one starts...
    sd.callback(CallbackType::CANCEL);  // ...before the old one's cancel arrives
    EXPECT_FALSE(sd.is_speaking());
}

TEST(SpeechDispatcherBackend, SpeakCancelsFirstOnlyWhenInterrupting) {
    const auto calls = journal();
    TestSpeechDispatcher sd(calls);
    EXPECT_EQ(sd.speak("101, 200", true), std::nullopt);
    EXPECT_EQ(sd.speak("101, 201"), std::nullopt);
    sd.silence();
    // An interrupting speak sends cancel before its text, a plain speak sends none, and silence
    // sends one cancel; the order in the journal is the order of the calls.
    EXPECT_EQ(calls->calls, (Lines{"cancel", "speak 101, 200", "speak 101, 201", "cancel"}));
    // Every speak asks the client for exactly BEGIN, CANCEL and END, the events that change
    // is_speaking.
    EXPECT_EQ(calls->event_types,
              (std::vector{CallbackType::BEGIN, CallbackType::CANCEL, CallbackType::END}));
    // The callback handed to the client is the back-end's own.
    calls->callback(CallbackType::BEGIN);
    // A BEGIN delivered through the callback the client kept sets is_speaking, so the client holds
    // the back-end's own callback.
    EXPECT_TRUE(sd.is_speaking());
    calls->callback(CallbackType::END);
    EXPECT_FALSE(sd.is_speaking());
}

// close is passed to the client, but the back-end still reports itself active afterwards; braille
// always returns false.
TEST(SpeechDispatcherBackend, CloseKeepsItActiveAndBrailleDoesNothing) {
    const auto calls = journal();
    TestSpeechDispatcher sd(calls);
    EXPECT_TRUE(sd.is_active());
    EXPECT_EQ(sd.braille("dots"), false);
    sd.close();
    EXPECT_TRUE(sd.is_active());
    EXPECT_EQ(calls->calls, (Lines{"close"}));
}

// A null journal means no client, so the back-end is inactive and every call that needs the client
// throws AttributeLookupError instead of dereferencing it.
TEST(SpeechDispatcherBackend, WithoutAConnectionItIsInactiveAndItsCallsFail) {
    TestSpeechDispatcher sd(nullptr);
    EXPECT_FALSE(sd.is_active());
    EXPECT_FALSE(sd.is_speaking());
    EXPECT_THROW(sd.speak("x"), errors::AttributeLookupError);
    EXPECT_THROW(sd.speak("x", true), errors::AttributeLookupError);
    EXPECT_THROW(sd.silence(), errors::AttributeLookupError);
    EXPECT_THROW(sd.close(), errors::AttributeLookupError);
}

}  // namespace

namespace {

// A Ctrl+C that arrives while a Linux back-end loads its library is taken by
// that back-end like any other failure of the load: it prints its line and
// stays inactive. Start-up was interrupted all the same: its next check
// raises the interrupt.
TEST(LinuxBackends, CtrlCDuringTheLibraryLoadIsAbsorbed) {
    // The handler has to be installed before std::raise; otherwise SIGINT takes its default action
    // and ends the test process.
    platform::install_interrupt_handler();
    const struct {
        std::function<std::unique_ptr<vox_relay::outputs::Output>()> construct;
        const char* line;
    } cases[] = {
        {[] { return std::make_unique<vox_relay::outputs::SpeechDispatcher>(); },
         "Cannot find Speech Dispatcher. Please install libspeechd2 or speech-dispatcher-libs.\n"},
        {[] { return std::make_unique<vox_relay::outputs::ESpeak>(); },
         "Cannot find libespeak-ng.so.1. Please install libespeak-ng1 or espeak-ng.\n"},
    };
    for (const auto& c : cases) {
        // SIGINT is raised again for each case, so it is already pending while that back-end loads
        // its library.
        std::raise(SIGINT);
        testing::internal::CaptureStdout();
        const auto output = c.construct();
        // The printed line must match exactly, including its final newline.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_FALSE(output->is_active());
        // The back-end treated the interrupt as a failed load, yet the interrupt is still pending
        // for start-up's next check.
        EXPECT_THROW(platform::raise_if_interrupted(), errors::Interrupted);
    }
}

}  // namespace
