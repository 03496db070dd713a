// The JAWS, Window-Eyes and SAPI 5 back-ends over the scripted COM runtime
// and a fake window lookup: what they decide themselves, on every system.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "errors/error_kinds.hpp"
#include "nativegate/com.hpp"
#include "scripted_com_runtime.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/jaws.hpp"
#include "vox_relay/outputs/sapi5.hpp"
#include "vox_relay/outputs/window_eyes.hpp"

namespace {

namespace fs = std::filesystem;
namespace com = platform::com;
using test_support::scripted_com::ScriptedObject;
using test_support::scripted_com::ScriptedRuntime;
using Lines = std::vector<std::string>;

// Each scripted object made with one of these IIDs gets the members that readers_library lists
// under the same IID, so the handlers a test registers with on() are reached through those
// members.
constexpr const char* kJawsIid = "{22222222-0000-0000-0000-000000000001}";
constexpr const char* kSpeakIid = "{22222222-0000-0000-0000-000000000002}";
constexpr const char* kVoiceIid = "{22222222-0000-0000-0000-000000000003}";
constexpr const char* kTokensIid = "{22222222-0000-0000-0000-000000000004}";
constexpr const char* kTokenIid = "{22222222-0000-0000-0000-000000000005}";

// Builds the type library the scripted runtime serves. The tests script against these dispatch
// ids: SayString is 1 on IJaws, Speak 1, GetVoices 2 and Voice 3 on IVoice, and GetDescription 1
// on IToken. Voice is listed twice with the same id, once as a getter and once as a by-reference
// setter. IVoice has no AudioOutput member, which Sapi5MarkupPitchAndVoiceMap relies on.
com::LibraryDescription readers_library() {
    using K = com::MemberKind;
    using test_support::scripted_com::member;
    return {
        {"{22222222-0000-0000-0000-000000000000}", 0, 1, 0},
        "ScriptedReaders",
        {{kJawsIid,
          "IJaws",
          {member("SayString", 1, K::Method, 2), member("RunFunction", 2, K::Method, 1)}},
         {kSpeakIid,
          "ISpeak",
          {member("SpeakString", 1, K::Method, 1), member("Silence", 2, K::Method)}},
         {kVoiceIid,
          "IVoice",
          {member("Speak", 1, K::Method, 2, 1), member("GetVoices", 2, K::Method, 0, 0, kTokensIid),
           member("Voice", 3, K::PropertyGet, 0, 0, kTokenIid),
           member("Voice", 3, K::PropertyPutRef, 1)}},
         {kTokensIid,
          "ITokens",
          {member("_NewEnum", com::kNewEnumDispId, K::PropertyGet),
           member("Count", 1, K::PropertyGet), member("Item", 0, K::Method, 1, 0, kTokenIid)}},
         {kTokenIid, "IToken", {member("GetDescription", 1, K::Method)}}}};
}

// The window lookup as a test sets it: whether the window exists, or what
// the lookup throws; it counts the questions it is asked.
class FakeWindows : public platform::WindowLookup {
  public:
    // Each question is recorded as "class / title" before fail runs. A test can therefore check
    // which window was looked for even when the lookup throws instead of answering.
    bool window_exists(const std::string& window_class, const std::string& title) override {
        asked.push_back(window_class + " / " + title);
        if (fail) fail();
        return exists;
    }
    // The answer given when fail is unset or returns normally.
    bool exists = false;
    std::function<void()> fail;
    Lines asked;
};

// Only forwards the COM loader and the window lookup source to Backend's constructor. The tests
// build back-ends through it and hold them as Backend pointers.
template <typename Backend>
class Over : public Backend {
  public:
    Over(const nativegate::com::LoadCom& load_com, platform::WindowLookupSource windows)
        : Backend(load_com, std::move(windows)) {}
};

// Like Over, but SAPI 5 is built from the COM loader alone, with no window lookup.
class SapiOver : public vox_relay::outputs::SAPI5 {
  public:
    explicit SapiOver(const nativegate::com::LoadCom& load_com) : SAPI5(load_com) {}
};

class ComReadersTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order: scratch_, then runtime_, then client_. The
    // comma expression therefore deletes any scratch folder left by an earlier run before client_
    // is built over runtime_, with its Temp folder inside scratch_.
    ComReadersTest()
        : scratch_(test_support::program_folder() / "scratch-com-readers"),
          client_((fs::remove_all(scratch_), runtime_), scratch_ / "Temp"),
          com_(client_) {
        runtime_.library = readers_library();
        client_.set_read_only(false);
        // Each ProgID yields the fixture's own scripted object, so the handlers registered here
        // and in the tests are the ones the back-ends call.
        runtime_.classes["FreedomSci.JawsApi"] = [this] { return jaws_; };
        runtime_.classes["gwspeak.speak"] = [this] { return speech_; };
        runtime_.classes["SAPI.SPVoice"] = [this] { return voice_; };
        // SayString on the JAWS object records its text, runs probe_fails if one is set (it may
        // throw), and returns probe_answer. This is how the tests control the outcome of the JAWS
        // activity probe.
        jaws_->on(1, com::kInvokeMethod, [this](const auto& args) {
            jaws_said.push_back(std::get<std::string>(args.at(0)));
            if (probe_fails) probe_fails();
            return probe_answer;
        });
    }
    // Errors are ignored so that teardown cannot throw.
    ~ComReadersTest() override {
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    std::unique_ptr<vox_relay::outputs::Jaws> jaws(platform::WindowLookupSource source) {
        return std::make_unique<Over<vox_relay::outputs::Jaws>>(com_.load_com, std::move(source));
    }
    std::unique_ptr<vox_relay::outputs::WindowEyes> window_eyes(
        platform::WindowLookupSource source) {
        return std::make_unique<Over<vox_relay::outputs::WindowEyes>>(com_.load_com,
                                                                      std::move(source));
    }
    // Hands out the fixture-owned fake, which lives as long as the test and the reader built from
    // it.
    platform::WindowLookupSource windows_source() {
        return [this] { return &windows_; };
    }
    // Counts the Invoke calls the runtime has recorded. Tests compare the count before and after a
    // call to show that no COM call was made.
    std::size_t invokes() const { return runtime_.calls("Invoke").size(); }

    fs::path scratch_;
    ScriptedRuntime runtime_;
    nativegate::automation::AutomationClient client_;
    nativegate::com::ComModule com_;
    std::shared_ptr<ScriptedObject> jaws_ = runtime_.make(kJawsIid);
    std::shared_ptr<ScriptedObject> speech_ = runtime_.make(kSpeakIid);
    std::shared_ptr<ScriptedObject> voice_ = runtime_.make(kVoiceIid);
    FakeWindows windows_;
    com::Variant probe_answer = false;
    std::function<void()> probe_fails;
    Lines jaws_said;
};

// Each row gives the probe's answer, whether the window exists, the expected is_active result, and
// whether the window is looked for. Only boolean true, integer 1 and 1.0 make JAWS active without
// asking about the window. Any other answer falls back to the window, including 2, 0, false,
// Nothing and the string "1". For example, {2, window true} asks "JFWUI2 / JAWS" and is active,
// while {2.0, window false} is not.
TEST_F(ComReadersTest, JawsProbeAnswerAndWindowDecide) {
    auto reader = jaws(windows_source());
    const struct {
        com::Variant answer;
        bool window, active, window_asked;
    } cases[] = {
        {true, false, true, false},
        {std::int64_t{1}, false, true, false},
        {1.0, false, true, false},
        {2.0, false, false, true},
        {std::int64_t{2}, false, false, true},
        {std::int64_t{2}, true, true, true},
        {std::int64_t{0}, true, true, true},
        {false, false, false, true},
        {false, true, true, true},
        {com::Nothing{}, false, false, true},
        {com::Nothing{}, true, true, true},
        {std::string("1"), false, false, true},
        {std::string("True"), true, true, true},
    };
    // Numbers the rows so that a failing expectation names its case.
    int i = 0;
    for (const auto& c : cases) {
        // The per-case state is reset so that each check sees only this call's probe and lookup.
        probe_answer = c.answer;
        windows_.exists = c.window;
        windows_.asked.clear();
        jaws_said.clear();
        EXPECT_EQ(reader->is_active(), c.active) << "case " << i;
        // Every case makes exactly one probe: SayString with an empty string.
        EXPECT_EQ(jaws_said, Lines{""}) << "case " << i;
        EXPECT_EQ(windows_.asked, c.window_asked ? Lines{"JFWUI2 / JAWS"} : Lines{})
            << "case " << i;
        ++i;
    }
}

// While the window exists, any exception from the probe (COM, Interrupted or other runtime error)
// makes is_active false without a window lookup. After that, a false probe followed by a throwing
// lookup also gives false.
TEST_F(ComReadersTest, JawsAnswersFalseForEveryFailureOfItsTestsCtrlCIncluded) {
    auto reader = jaws(windows_source());
    windows_.exists = true;
    // The probe fails: the window is not looked for.
    for (const std::function<void()>& failure :
         {std::function<void()>([] { throw errors::ComError("gone", 0x80010108L); }),
          std::function<void()>([] { throw errors::Interrupted{}; }),
          std::function<void()>([] { throw errors::RuntimeError("anything"); })}) {
        probe_fails = failure;
        windows_.asked.clear();
        EXPECT_FALSE(reader->is_active());
        EXPECT_EQ(windows_.asked, Lines{});
    }
    // The probe answers false and the window lookup fails.
    probe_fails = nullptr;
    // A false probe makes the window lookup run, so the lookup's failure is the one exercised.
    probe_answer = false;
    for (const std::function<void()>& failure :
         {std::function<void()>([] { throw errors::Interrupted{}; }),
          std::function<void()>([] { throw errors::OSError("no desktop"); })}) {
        windows_.fail = failure;
        EXPECT_FALSE(reader->is_active());
    }
}

// When the source yields no lookup, both readers are inactive. JAWS does not even probe, which
// shows it obtains the lookup before it calls SayString.
TEST_F(ComReadersTest, WithoutAWindowLookupJawsAndWindowEyesAreInactiveAndAskNothing) {
    auto reader = jaws([] { return nullptr; });
    auto other = window_eyes([] { return nullptr; });
    const std::size_t before = invokes();
    EXPECT_FALSE(reader->is_active());
    EXPECT_FALSE(other->is_active());
    EXPECT_EQ(invokes(), before);
    EXPECT_EQ(jaws_said, Lines{});
}

// Unlike a failing probe or a failing window_exists, a source that throws is not turned into
// false. Its exception reaches the caller, again before any probe.
TEST_F(ComReadersTest, AFailureToObtainTheWindowLookupReachesTheCaller) {
    const auto broken = []() -> platform::WindowLookup* { throw errors::RuntimeError("broken"); };
    auto reader = jaws(broken);
    auto other = window_eyes(broken);
    EXPECT_THROW(reader->is_active(), errors::RuntimeError);
    EXPECT_THROW(other->is_active(), errors::RuntimeError);
    EXPECT_EQ(jaws_said, Lines{});
}

// Window-Eyes decides by its window alone and makes no COM Invoke. The two calls before the
// failure loop leave two entries in asked, one per call.
TEST_F(ComReadersTest, WindowEyesLooksOnlyForItsWindow) {
    auto reader = window_eyes(windows_source());
    const std::size_t before = invokes();
    EXPECT_FALSE(reader->is_active());
    windows_.exists = true;
    EXPECT_TRUE(reader->is_active());
    EXPECT_EQ(windows_.asked, Lines(2, "GWMExternalControl / External Control"));
    for (const std::function<void()>& failure :
         {std::function<void()>([] { throw errors::Interrupted{}; }),
          std::function<void()>([] { throw errors::OSError("no desktop"); })}) {
        windows_.fail = failure;
        EXPECT_FALSE(reader->is_active());
    }
    EXPECT_EQ(invokes(), before);
}

// Three tokens describe themselves as Anna, Ben and Anna. GetVoices returns their collection,
// whose _NewEnum returns the collection itself. Speak records its text and second argument.
// Setting Voice records the identity of the token it is given.
TEST_F(ComReadersTest, Sapi5MarkupPitchAndVoiceMap) {
    Lines descriptions = {"Anna", "Ben", "Anna"};
    std::vector<std::shared_ptr<ScriptedObject>> tokens;
    for (const auto& description : descriptions) {
        auto token = runtime_.make(kTokenIid);
        token->on(1, com::kInvokeMethod,
                  [description](const auto&) { return com::Variant(description); });
        tokens.push_back(token);
    }
    auto collection = runtime_.make(kTokensIid);
    for (const auto& token : tokens) collection->elements.push_back(com::ObjectRef(token));
    collection->on(com::kNewEnumDispId, com::kInvokePropertyGet,
                   [raw = collection.get()](const auto&) {
                       // Capturing the raw pointer instead of the shared_ptr keeps this handler,
                       // which is registered on the collection, from holding a reference to that
                       // same collection.
                       return com::Variant(com::ObjectRef(raw->shared_from_this()));
                   });
    voice_->on(2, com::kInvokeMethod,
               [collection](const auto&) { return com::Variant(com::ObjectRef(collection)); });
    Lines spoken;
    voice_->on(1, com::kInvokeMethod, [&spoken](const auto& args) {
        spoken.push_back(std::get<std::string>(args.at(0)) + " " +
                         std::to_string(std::get<std::int64_t>(args.at(1))));
        return com::Variant(std::int64_t{1});
    });
    const void* selected = nullptr;
    voice_->on(3, com::kInvokePropertyPutRef, [&selected](const auto& args) {
        selected = std::get<com::ObjectRef>(args.at(0))->identity();
        return com::Variant();
    });

    // The expectations below show that list_voices drops the repeated description. set_voice
    // matches case-sensitively, and with a repeated name it selects the last token. It writes
    // Voice before it fails on the missing AudioOutput.
    SapiOver sapi(com_.load_com);
    EXPECT_EQ(sapi.list_voices(), (Lines{"Anna", "Ben"}));
    EXPECT_THROW(sapi.set_voice("anna"), errors::KeyError);
    EXPECT_EQ(selected, nullptr);
    // AudioOutput is not in this library: the voice is written before it is read.
    EXPECT_THROW(sapi.set_voice("Anna"), errors::AttributeLookupError);
    EXPECT_EQ(selected, tokens[2]->identity());

    // An interrupting speak first sends an empty Speak with 3, then the text with 9. Only "<" is
    // escaped. The pitch element carries the current pitch as a whole number: 0 at first, then -2
    // for -2.5 and 4 for 3.5. get_pitch still returns the unrounded value.
    sapi.speak("a<b & c>d", true);
    sapi.set_pitch(-2.5);
    sapi.speak("x");
    sapi.set_pitch(3.5);
    sapi.speak("x");
    EXPECT_EQ(spoken, (Lines{" 3", R"(<pitch absmiddle="0">a&lt;b & c>d</pitch> 9)",
                             R"(<pitch absmiddle="-2">x</pitch> 9)",
                             R"(<pitch absmiddle="4">x</pitch> 9)"}));
    EXPECT_EQ(sapi.get_pitch(), 3.5);
}

// An unknown ProgID and a type-information failure both become OutputError when a back-end is
// constructed.
TEST_F(ComReadersTest, ConstructionTurnsOnlyComAndTypeErrorsIntoOutputError) {
    runtime_.classes.erase("FreedomSci.JawsApi");
    EXPECT_THROW(jaws(windows_source()), vox_relay::outputs::OutputError);
    runtime_.fail_type_info = test_support::scripted_com::kNotImplemented;
    EXPECT_THROW(window_eyes(windows_source()), vox_relay::outputs::OutputError);
    EXPECT_THROW(SapiOver{com_.load_com}, vox_relay::outputs::OutputError);
    runtime_.fail_type_info.reset();
    // Any other failure passes through unchanged and ends start-up: a wrapper
    // still damaged after the repair, or a cache the repair could not delete.
    const nativegate::com::LoadCom damaged = [](const auto&) -> nativegate::com::Object {
        throw errors::AttributeLookupError("damaged wrapper");
    };
    const nativegate::com::LoadCom undeletable = [](const auto&) -> nativegate::com::Object {
        throw errors::OSError("cannot delete the COM wrapper cache 'C:\\Temp\\cache': in use");
    };
    // Each entry builds one back-end directly with the loader it is given, in place of
    // com_.load_com.
    const std::function<void(const nativegate::com::LoadCom&)> constructions[] = {
        [&](const auto& load_com) {
            Over<vox_relay::outputs::Jaws>{load_com, windows_source()};
        },
        [&](const auto& load_com) {
            Over<vox_relay::outputs::WindowEyes>{load_com, windows_source()};
        },
        [](const auto& load_com) { SapiOver{load_com}; },
    };
    // For every back-end, both errors arrive unchanged.
    for (const auto& construct : constructions) {
        EXPECT_THROW(construct(damaged), errors::AttributeLookupError);
        EXPECT_THROW(construct(undeletable), errors::OSError);
    }
}

}  // namespace
