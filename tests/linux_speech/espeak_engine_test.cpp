// The eSpeak NG engine over stand-in library functions: what reaches
// espeak_Synth with espeakCHARS_UTF8 is valid UTF-8, its size counting the
// terminator; and the eSpeak back-end over such an engine: an interrupting
// text cuts off the one being spoken before it is handed over.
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
    unsigned int flags;
};
std::vector<SynthCall> synth_calls;
espeak_ERROR synth_result = EE_OK;

espeak_ERROR fake_synth(const void* text, size_t size, unsigned int, espeak_POSITION_TYPE,
                        unsigned int, unsigned int flags, unsigned int*, void*) {
    synth_calls.push_back({static_cast<const char*>(text), size, flags});
    return synth_result;
}

linux_speech::EspeakEngine engine_over_fake() {
    auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
    functions->synth = fake_synth;
    return linux_speech::EspeakEngine(std::move(functions));
}

TEST(EspeakEngine, TextThatIsNotUtf8ReachesTheEngineWithEachBadByteReplaced) {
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
    ASSERT_EQ(synth_calls.size(), 2u);
    EXPECT_EQ(synth_calls[0].text, "101, 200");
    EXPECT_EQ(synth_calls[0].size, 9u);
    EXPECT_EQ(synth_calls[1].text, replaced);
    EXPECT_EQ(synth_calls[1].size, replaced.size() + 1);
    EXPECT_EQ(synth_calls[1].flags & espeakCHARS_UTF8, espeakCHARS_UTF8);
}

TEST(EspeakEngine, ARefusedTextIsARuntimeError) {
    synth_calls.clear();
    synth_result = EE_BUFFER_FULL;
    auto engine = engine_over_fake();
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

class ESpeakOverRecorder : public vox_relay::outputs::ESpeak {
  public:
    ESpeakOverRecorder() : ESpeak(recording_engine()) {}

  private:
    static std::shared_ptr<linux_speech::EspeakEngine> recording_engine() {
        auto functions = std::make_unique<linux_speech::EspeakEngine::Functions>();
        functions->synth = recording_synth;
        functions->cancel = recording_cancel;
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
        {true, {"synth 101, 200", "cancel", "synth 101, 201"}},
        {false, {"synth 101, 200", "synth 101, 201"}},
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
