// The eSpeak NG engine over stand-in library functions: what reaches
// espeak_Synth with espeakCHARS_UTF8 is valid UTF-8, its size counting the
// terminator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "linux_speech/espeak_functions.hpp"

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

}  // namespace
