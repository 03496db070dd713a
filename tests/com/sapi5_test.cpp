// The SAPI 5 back-end against the fake SAPI 5 voice under Wine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "errors/error_kinds.hpp"
#include "logging/logger.hpp"
#include "reader_fakes.hpp"
#include "vox_relay/outputs/sapi5.hpp"

namespace {

using reader_test::FakeServer;
using vox_relay::outputs::OutputError;
using vox_relay::outputs::SAPI5;
using Lines = std::vector<std::string>;

// The records of the back-end's logger while the test runs.
class CapturedRecords {
  public:
    // Gets the back-end's logger and lowers it to Debug so that the pitch, rate and voice records
    // reach the test. The lambda below replaces its destination, so while this object lives no
    // record goes anywhere else.
    CapturedRecords() : logger_(logging::get_logger("vox_relay.outputs.sapi5")) {
        logger_.set_level(logging::Level::Debug);
        logger_.set_destination([this](const logging::Record& record) {
            messages.push_back(record.message);
            // Every record the back-end writes here is expected to be at Debug level; a record at
            // any other level fails the test even if its message matches.
            EXPECT_EQ(record.level, logging::Level::Debug);
        });
    }
    ~CapturedRecords() {
        // Cleared first, in the destructor body, while `messages` still exists, so the lambda
        // holding `this` is never called on a destroyed object. The level is then set to Warning,
        // not to whatever it was before.
        logger_.set_destination(nullptr);
        logger_.set_level(logging::Level::Warning);
    }
    Lines messages;

  private:
    logging::Logger& logger_;
};

// `fake_` is declared before `sapi_`, so the server is registered and its log removed before any
// SAPI5 exists. `sapi_` is destroyed first.
class Sapi5Test : public ::testing::Test {
  protected:
    // The calls the voice received after construction.
    Lines calls_since_construction() const {
        // Skips everything up to the first "CreateInstance SAPI.SPVoice" and then
        // `construction_calls_` more lines. It needs the log as `construct()` left it, since a
        // `forget_calls()` would erase the creation line it searches for.
        Lines calls = fake_.calls();
        const auto first = std::find(calls.begin(), calls.end(), "CreateInstance SAPI.SPVoice");
        EXPECT_NE(first, calls.end());
        // Construction: creation, then the voice map.
        return Lines(first + 1 + construction_calls_, calls.end());
    }
    void construct() {
        sapi_ = std::make_unique<SAPI5>();
        // Counts the calls logged after CreateInstance, on the assumption that the log held
        // nothing before construction. For example, four logged lines (creation, GetVoices and two
        // GetDescription) give 3, and `first + 1 + 3` is the log's end.
        construction_calls_ = fake_.calls().size() - 1;
    }

    FakeServer fake_{"FAKE_SAPI", "fake_sapi.dll"};
    std::unique_ptr<SAPI5> sapi_;
    std::size_t construction_calls_ = 0;
};

TEST_F(Sapi5Test, ConstructionReadsTheVoicesOnce) {
    construct();
    EXPECT_EQ(fake_.calls(), (Lines{"CreateInstance SAPI.SPVoice", "GetVoices",
                                    "GetDescription voice-0", "GetDescription voice-1"}));
    EXPECT_EQ(sapi_->list_voices(), (Lines{"Fake Anna", "Fake Ben"}));
    EXPECT_TRUE(sapi_->is_active());
    EXPECT_EQ(sapi_->is_system_output(), true);
    EXPECT_EQ(sapi_->get_pitch(), 0);
    EXPECT_EQ(sapi_->braille("101, 200"), false);
    EXPECT_EQ(sapi_->lib(), nullptr);
    // `braille` returns false without sending anything, so the log still ends with the
    // construction calls.
    EXPECT_EQ(calls_since_construction(), Lines{});  // braille sends nothing
}

TEST_F(Sapi5Test, SpeakSendsThePitchMarkupAsyncAndInterruptPurgesFirst) {
    construct();
    sapi_->speak("101, 200", true);
    sapi_->speak("102, 200");
    // An interrupting speak first purges with `Speak "" 3`, then speaks with flags 9. `silence()`
    // sends the same purge line.
    EXPECT_EQ(calls_since_construction(),
              (Lines{R"(Speak "" 3)", R"(Speak "<pitch absmiddle="0">101, 200</pitch>" 9)",
                     R"(Speak "<pitch absmiddle="0">102, 200</pitch>" 9)"}));
    sapi_->silence();
    EXPECT_EQ(calls_since_construction().back(), R"(Speak "" 3)");
}

// Only "<" becomes "&lt;"; "&", ">" and quotes pass as they are, and an existing "&lt;" is not
// escaped again. The shared cases add malformed UTF-8, where each bad byte arrives as one U+FFFD.
TEST_F(Sapi5Test, OnlyLessThanIsEscapedAndTheTextReachesTheEngineAsUtf16) {
    construct();
    std::vector<reader_test::TextAsReceived> cases = {
        {"a<b", u"a&lt;b"},  {"<<", u"&lt;&lt;"},
        {"a&b>c", u"a&b>c"}, {R"("quoted" 'too')", uR"("quoted" 'too')"},
        {"&lt;", u"&lt;"},   {"", u""},
    };
    cases.insert(cases.end(), std::begin(reader_test::kTextsAsReceived),
                 std::end(reader_test::kTextsAsReceived));
    for (const auto& c : cases) {
        // Cleared per case so the log holds only this one speak.
        fake_.forget_calls();
        sapi_->speak(c.text);
        EXPECT_EQ(fake_.calls_as_received(),
                  std::vector<std::u16string>{u"Speak \"<pitch absmiddle=\"0\">" + c.received +
                                              u"</pitch>\" 9"})
            << c.text;
    }
}

TEST_F(Sapi5Test, PitchIsStoredAsGivenAndRoundedHalfToEvenAtSpeak) {
    construct();
    const struct {
        double pitch;
        const char* record;  // "Setting pitch to ..."
        const char* markup;  // absmiddle
    } cases[] = {
        {2.5, "2", "2"},   {3.5, "3", "4"},  {-2.5, "-2", "-2"},  {0.5, "0", "0"},
        {1.5, "1", "2"},   {2.4, "2", "2"},  {2.6, "2", "3"},     {-0.4, "0", "0"},
        {-0.6, "0", "-1"}, {15, "15", "15"}, {-10, "-10", "-10"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so `messages` holds only this `set_pitch` record.
        CapturedRecords records;
        fake_.forget_calls();
        sapi_->set_pitch(c.pitch);
        EXPECT_EQ(sapi_->get_pitch(), c.pitch);
        EXPECT_EQ(records.messages, Lines{std::string("Setting pitch to ") + c.record}) << c.pitch;
        EXPECT_EQ(fake_.calls(), Lines{}) << "set_pitch sends nothing";
        sapi_->speak("x");
        EXPECT_EQ(fake_.calls(),
                  Lines{std::string("Speak \"<pitch absmiddle=\"") + c.markup + "\">x</pitch>\" 9"})
            << c.pitch;
    }
}

TEST_F(Sapi5Test, APitchOrRateThatIsNoNumberIsATypeErrorBeforeAnythingChanges) {
    construct();
    sapi_->set_pitch(3);
    // NaN and both infinities throw TypeError before any record is written or any call is sent.
    // The pitch stays at the 3 set above.
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        CapturedRecords records;
        EXPECT_THROW(sapi_->set_pitch(bad), errors::TypeError);
        EXPECT_THROW(sapi_->set_rate(bad), errors::TypeError);
        EXPECT_EQ(records.messages, Lines{});
    }
    EXPECT_EQ(sapi_->get_pitch(), 3);
    EXPECT_EQ(calls_since_construction(), Lines{});
}

TEST_F(Sapi5Test, RateAndVolumeGoToTheEngine) {
    construct();
    CapturedRecords records;
    EXPECT_EQ(sapi_->get_rate(), SAPI5::Value(0));
    EXPECT_EQ(sapi_->get_volume(), SAPI5::Value(100));
    sapi_->set_rate(5);
    sapi_->set_rate(-3.9);
    sapi_->set_volume(80);
    // Each getter asks the engine (every "get Rate" is logged). The engine itself turned -3.9 into
    // -4, while the record shows "-3" truncated.
    EXPECT_EQ(sapi_->get_rate(), SAPI5::Value(-4));  // the engine's own rounding
    EXPECT_EQ(sapi_->get_volume(), SAPI5::Value(80));
    sapi_->set_rate(15);  // nothing is clamped
    EXPECT_EQ(records.messages,
              (Lines{"Setting rate to 5", "Setting rate to -3", "Setting rate to 15"}));
    // The first "get Rate" and "get Volume" come from the two getter checks before any setter
    // runs.
    EXPECT_EQ(calls_since_construction(),
              (Lines{"get Rate", "get Volume", "put Rate 5", "put Rate -4", "put Volume 80",
                     "get Rate", "get Volume", "put Rate 15"}));
}

TEST_F(Sapi5Test, VoicesWithOneDescriptionAppearOnceAndTheLaterTokenIsSelected) {
    fake_.set("VOICES", "Fake Anna|Fake Ben|Fake Anna");
    construct();
    EXPECT_EQ(sapi_->list_voices(), (Lines{"Fake Anna", "Fake Ben"}));
    EXPECT_EQ(sapi_->get_voice(), "Fake Anna");  // voice-0, the engine's current one
    CapturedRecords records;
    fake_.forget_calls();
    // With duplicate descriptions, the list shows the name once and the later token, voice-2, is
    // chosen. Selecting a voice also reads the audio output and puts it back.
    sapi_->set_voice("Fake Anna");
    EXPECT_EQ(records.messages, Lines{R"(Setting SAPI5 voice to "Fake Anna")"});
    EXPECT_EQ(fake_.calls(),
              (Lines{"putref Voice voice-2", "get AudioOutput", "putref AudioOutput audio-0"}));
    sapi_->set_voice("Fake Ben");
    // Forgotten after the second `set_voice`, so only `get_voice` is checked, and it asks the
    // engine again rather than reusing the selection.
    fake_.forget_calls();
    EXPECT_EQ(sapi_->get_voice(), "Fake Ben");
    EXPECT_EQ(fake_.calls(), (Lines{"get Voice", "GetDescription voice-1"}));
}

TEST_F(Sapi5Test, AnUnknownOrDifferentlyCasedVoiceIsAKeyErrorAfterItsRecord) {
    construct();
    // Matching is exact and case-sensitive; a trailing space also fails. The record is written
    // before the KeyError, and nothing reaches the engine.
    for (const std::string name : {"fake anna", "FAKE ANNA", "Fake Anna ", "Fake", "Nobody"}) {
        CapturedRecords records;
        fake_.forget_calls();
        EXPECT_THROW(sapi_->set_voice(name), errors::KeyError) << name;
        EXPECT_EQ(records.messages, Lines{"Setting SAPI5 voice to \"" + name + "\""});
        EXPECT_EQ(fake_.calls(), Lines{}) << name;
    }
}

TEST_F(Sapi5Test, VoicesInstalledLaterAreNotSeen) {
    construct();
    // The voice map is read only at construction, so a voice listed later stays unknown.
    fake_.set("VOICES", "Fake Anna|Fake Ben|Fake Cleo");
    EXPECT_EQ(sapi_->list_voices(), (Lines{"Fake Anna", "Fake Ben"}));
    EXPECT_THROW(sapi_->set_voice("Fake Cleo"), errors::KeyError);
}

TEST_F(Sapi5Test, EngineFailuresAfterConstructionReachTheCaller) {
    construct();
    // FAIL_METHOD takes "method=HRESULT". `silence` fails too, because it is also a Speak call.
    fake_.set("FAIL_METHOD", "Speak=80004005");
    EXPECT_THROW(sapi_->speak("101, 200"), errors::ComError);
    EXPECT_THROW(sapi_->silence(), errors::ComError);
    fake_.set("FAIL_METHOD", "putref Voice=80070057");
    EXPECT_THROW(sapi_->set_voice("Fake Ben"), errors::ComError);
    fake_.set("FAIL_METHOD", "");
    // The failed putref left the engine's voice as it was.
    EXPECT_EQ(sapi_->get_voice(), "Fake Anna");
}

TEST_F(Sapi5Test, AnEngineThatCannotBeReachedIsAnOutputError) {
    const struct {
        const char* setting;
        const char* value;
    } cases[] = {
        {"REFUSE", "80040154"},                 // the class is not registered
        {"REFUSE", "SAPI.SPVoice=80004005"},    // creation fails
        {"FAIL_TYPEINFO", "80004001"},          // no type information: a type error
        {"FAIL_METHOD", "GetVoices=80004005"},  // the voice map cannot be read
        {"FAIL_METHOD", "GetDescription=8000FFFF"},
    };
    // Any failure while creating the voice or reading its type information or voice map surfaces
    // as OutputError.
    for (const auto& c : cases) {
        fake_.set(c.setting, c.value);
        EXPECT_THROW(SAPI5(), OutputError) << c.setting << " " << c.value;
        // Each fault is cleared again, so the next case, and the final construction, meet only
        // their own setting.
        fake_.set(c.setting, "");
    }
    EXPECT_NO_THROW(SAPI5());
}

}  // namespace
