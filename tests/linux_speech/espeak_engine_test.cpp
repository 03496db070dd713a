// The eSpeak NG engine over stand-in library functions: it asks eSpeak NG
// for asynchronous playback and has it open its sound output before the
// first text or cancel, and not before; what reaches espeak_Synth is the whole text as
// plain valid UTF-8, its size counting the terminator; and the eSpeak
// back-end over such an engine: an interrupting text cuts off the one being
// spoken before it is handed over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "linux_speech/espeak_functions.hpp"
#include "vox_relay/outputs/e_speak.hpp"

namespace {

struct SynthCall {
    std::string text;
    std::size_t size;
    unsigned int position;
    unsigned int end_position;
    unsigned int flags;
};
std::vector<SynthCall> synth_calls;
espeak_ERROR synth_result = EE_OK;

espeak_ERROR fake_synth(const void* text, size_t size, unsigned int position, espeak_POSITION_TYPE,
                        unsigned int end_position, unsigned int flags, unsigned int*, void*) {
    synth_calls.push_back({static_cast<const char*>(text), size, position, end_position, flags});
    return synth_result;
}

struct InitializeCall {
    espeak_AUDIO_OUTPUT output;
    int buffer_length;
    const char* path;
    int options;
};
std::vector<InitializeCall> initialize_calls;
int initialize_result = 22050;

int fake_initialize(espeak_AUDIO_OUTPUT output, int buffer_length, const char* path, int options) {
    initialize_calls.push_back({output, buffer_length, path, options});
    return initialize_result;
}

// How many synth calls had been made at each espeak_Synchronize.
std::vector<std::size_t> synchronize_calls;

espeak_ERROR fake_synchronize() {
    synchronize_calls.push_back(synth_calls.size());
    return EE_OK;
}

// How many synth calls had been made at each espeak_Cancel.
std::vector<std::size_t> cancel_calls;

espeak_ERROR fake_cancel() {
    cancel_calls.push_back(synth_calls.size());
    return EE_OK;
}

std::unique_ptr<linux_speech::EspeakEngine::Functions> functions_to_start() {
    auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
    functions->initialize = fake_initialize;
    functions->synth = fake_synth;
    functions->synchronize = fake_synchronize;
    return functions;
}

// AUDIO_OUTPUT_PLAYBACK: eSpeak NG plays the sound itself and espeak_Synth
// returns at once, so that a new position can cut off the one being spoken.
// In AUDIO_OUTPUT_SYNCH_PLAYBACK each espeak_Synth would return only once
// its text had been played. The buffer length (0) and the data path (none:
// eSpeak NG's own) are its defaults.
TEST(EspeakEngine, StartsEspeakForAsynchronousPlayback) {
    initialize_calls.clear();
    initialize_result = 22050;
    const auto engine = linux_speech::EspeakEngine::start(functions_to_start());
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(initialize_calls.size(), 1u);
    EXPECT_EQ(initialize_calls[0].output, AUDIO_OUTPUT_PLAYBACK);
    EXPECT_EQ(initialize_calls[0].buffer_length, 0);
    EXPECT_EQ(initialize_calls[0].path, nullptr);
    EXPECT_EQ(initialize_calls[0].options, 0);
}

// eSpeak NG opens its sound device at the first sound it plays; a cancel
// before that leaves it unable to play anything after. So before the first
// text or cancel reaches it, and only then, the engine has it play an empty
// text (silence) and waits until that has been played (espeak_Synchronize).
// Starting touches no sound device: Speech Dispatcher may do all the
// speaking, and a device whose opening blocks would hold start-up.
TEST(EspeakEngine, TheFirstTextOrCancelPlaysAnEmptyTextToItsEndFirst) {
    const struct {
        const char* name;
        bool cancel_first;
    } cases[] = {{"a text first", false}, {"a cancel first", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        synth_calls.clear();
        synchronize_calls.clear();
        synth_result = EE_OK;
        cancel_calls.clear();
        auto functions = functions_to_start();
        functions->cancel = fake_cancel;
        const auto engine = linux_speech::EspeakEngine::start(std::move(functions));
        EXPECT_TRUE(synth_calls.empty());
        EXPECT_TRUE(synchronize_calls.empty());
        if (c.cancel_first) engine->cancel();
        engine->synth("101, 200");
        engine->cancel();
        engine->synth("101, 201");
        ASSERT_EQ(synth_calls.size(), 3u);
        EXPECT_EQ(synth_calls[0].text, "");
        EXPECT_EQ(synth_calls[0].size, 1u);
        EXPECT_EQ(synth_calls[0].flags, static_cast<unsigned int>(espeakCHARS_UTF8));
        EXPECT_EQ(synchronize_calls, std::vector<std::size_t>{1u});
        // How many texts eSpeak NG had been given at each cancel: a cancel
        // first came once the empty text had been.
        const std::vector<std::size_t> expected =
            c.cancel_first ? std::vector<std::size_t>{1u, 2u} : std::vector<std::size_t>{2u};
        EXPECT_EQ(cancel_calls, expected);
    }
}

// A sound output that cannot be opened fails the text, and the next text
// tries again.
TEST(EspeakEngine, ASoundOutputThatCannotBeOpenedFailsTheTextUntilItOpens) {
    synth_calls.clear();
    synchronize_calls.clear();
    const auto engine = linux_speech::EspeakEngine::start(functions_to_start());
    synth_result = EE_BUFFER_FULL;
    EXPECT_THROW(engine->synth("101, 200"), errors::RuntimeError);
    synth_result = EE_OK;
    engine->synth("101, 201");
    ASSERT_EQ(synth_calls.size(), 3u);
    EXPECT_EQ(synth_calls[1].text, "");
    EXPECT_EQ(synth_calls[2].text, "101, 201");
}

// espeak_Initialize answers EE_INTERNAL_ERROR (-1) when it fails.
TEST(EspeakEngine, AFailedInitialisationIsARuntimeError) {
    initialize_result = EE_INTERNAL_ERROR;
    EXPECT_THROW(linux_speech::EspeakEngine::start(functions_to_start()), errors::RuntimeError);
    initialize_result = 22050;
}

linux_speech::EspeakEngine engine_over_fake() {
    auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
    functions->synth = fake_synth;
    functions->synchronize = fake_synchronize;
    return linux_speech::EspeakEngine(std::move(functions));
}

TEST(EspeakEngine, TheWholeTextReachesTheEngineAsPlainUtf8EachBadByteReplaced) {
    synth_calls.clear();
    synth_result = EE_OK;
    auto engine = engine_over_fake();
    engine.synth("101, 200");
    // FF; E4 B8 cut off (two bad bytes); an overlong "/" (C0 AF: two).
    engine.synth(
        "a\xFF"
        "b\xE4\xB8"
        "c\xC0\xAF");
    const std::string replaced =
        "a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\xEF\xBF\xBD"
        "c\xEF\xBF\xBD\xEF\xBF\xBD";
    // The first call opens the sound output with an empty text.
    ASSERT_EQ(synth_calls.size(), 3u);
    EXPECT_EQ(synth_calls[1].text, "101, 200");
    EXPECT_EQ(synth_calls[1].size, 9u);
    EXPECT_EQ(synth_calls[2].text, replaced);
    EXPECT_EQ(synth_calls[2].size, replaced.size() + 1);
    // The whole text, from its first character to its end (end position 0:
    // none), as plain UTF-8: no SSML, no phoneme mnemonics.
    for (const auto& call : synth_calls) {
        EXPECT_EQ(call.position, 0u);
        EXPECT_EQ(call.end_position, 0u);
        EXPECT_EQ(call.flags, static_cast<unsigned int>(espeakCHARS_UTF8));
    }
}

TEST(EspeakEngine, ARefusedTextIsARuntimeError) {
    synth_calls.clear();
    auto engine = engine_over_fake();
    engine.synth("101, 200");
    synth_result = EE_BUFFER_FULL;
    EXPECT_THROW(engine.synth("x"), errors::RuntimeError);
    synth_result = EE_OK;
}

// Every call of the stand-ins below, in order.
std::vector<std::string> engine_calls;

espeak_ERROR recording_synth(const void* text, size_t, unsigned int, espeak_POSITION_TYPE,
                             unsigned int, unsigned int, unsigned int*, void*) {
    engine_calls.push_back(std::string("synth ") + static_cast<const char*>(text));
    return EE_OK;
}

espeak_ERROR recording_cancel() {
    engine_calls.push_back("cancel");
    return EE_OK;
}

espeak_ERROR recording_synchronize() {
    engine_calls.push_back("synchronize");
    return EE_OK;
}

class ESpeakOverRecorder : public vox_relay::outputs::ESpeak {
  public:
    ESpeakOverRecorder() : ESpeak(recording_engine()) {}

  private:
    static std::shared_ptr<linux_speech::EspeakEngine> recording_engine() {
        auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
        functions->synth = recording_synth;
        functions->cancel = recording_cancel;
        functions->synchronize = recording_synchronize;
        return std::make_shared<linux_speech::EspeakEngine>(std::move(functions));
    }
};

// espeak_Cancel stops what is being spoken and drops what waits; a text
// handed over before it would go with the rest.
TEST(EspeakBackend, SpeakCancelsBeforeItSynthesisesOnlyWhenInterrupting) {
    const struct {
        bool interrupt;
        std::vector<std::string> calls;
    } cases[] = {
        {true, {"synth ", "synchronize", "synth 101, 200", "cancel", "synth 101, 201"}},
        {false, {"synth ", "synchronize", "synth 101, 200", "synth 101, 201"}},
    };
    for (const auto& c : cases) {
        engine_calls.clear();
        ESpeakOverRecorder es;
        ASSERT_TRUE(es.is_active());
        EXPECT_EQ(es.speak("101, 200"), std::nullopt);
        EXPECT_EQ(es.speak("101, 201", c.interrupt), std::nullopt);
        EXPECT_EQ(engine_calls, c.calls) << "interrupt " << c.interrupt;
    }
}

}  // namespace
