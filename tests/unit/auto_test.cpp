/*
 * Tests the Auto output, which builds one back-end from each output class it is given and, on
 * every speak, braille or output call, asks the back-ends in list order whether they are active
 * and forwards to the first that answers yes. The fake classes from fake_outputs record each
 * construction-independent call into a shared journal, so tests compare the exact sequence of
 * activity checks and deliveries. Tests cover which construction errors are dropped or raised, the
 * fresh choice of back-end at each call, truthiness of the interrupt option, empty results when
 * nothing is active, and errors from a back-end reaching the caller.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_outputs.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace {

using test_support::journal;
using test_support::named;
using test_support::Script;
using test_support::scripted_class;
using vox_relay::outputs::Auto;
using vox_relay::outputs::OutputError;
using Lines = std::vector<std::string>;

class AutoOutput : public ::testing::Test {
  protected:
    // The journal is shared by all tests, so clearing it here keeps each exact journal comparison
    // limited to the current test's calls.
    void SetUp() override { journal().clear(); }
};

TEST_F(AutoOutput, DropsOutputErrorsAndKeepsTheRestInOrder) {
    Script first = named("first"), unreachable = named("unreachable"), last = named("last");
    // Only OutputError is swallowed: the failed class leaves no slot, so "last" moves up to index
    // 1.
    unreachable.construct = [] { throw OutputError(); };
    Auto speech({scripted_class(first), scripted_class(unreachable), scripted_class(last)});
    ASSERT_EQ(speech.outputs().size(), 2u);
    EXPECT_EQ(speech.outputs()[0]->settings().name, "first");
    EXPECT_EQ(speech.outputs()[1]->settings().name, "last");
}

TEST_F(AutoOutput, AnyOtherConstructionErrorEndsTheConstruction) {
    Script first = named("first"), broken = named("broken"), never = named("never");
    broken.construct = [] { throw errors::OSError("cannot load library"); };
    // Stays true unless the third class is constructed, so it proves construction stopped at the
    // broken one.
    bool never_built = true;
    never.construct = [&] { never_built = false; };
    EXPECT_THROW(Auto({scripted_class(first), scripted_class(broken), scripted_class(never)}),
                 errors::OSError);
    EXPECT_TRUE(never_built);
}

TEST_F(AutoOutput, ForwardsToTheFirstActiveAndChoosesAnewAtEveryCall) {
    bool first_active = false;
    Script first = named("first"), second = named("second"), third = named("third");
    first.active = [&] { return first_active; };
    // With first inactive, the search falls to second and stops there, which is why third never
    // appears in the journal.
    Auto speech({scripted_class(first), scripted_class(second), scripted_class(third)});

    speech.speak("101, 200", true);
    first_active = true;
    speech.speak("101, 201");
    speech.braille("dots");
    // Every call restarts the activity checks from the head of the list, so first takes over as
    // soon as it turns active, without rebuilding anything.
    EXPECT_EQ(journal(), (Lines{"first.is_active", "second.is_active",
                                "second.speak 101, 200 (interrupt)", "first.is_active",
                                "first.speak 101, 201", "first.is_active", "first.braille dots"}));
}

TEST_F(AutoOutput, OutputSpeaksWithTheTruthOfTheCallersInterruptAndNeverBrailles) {
    using vox_relay::outputs::Options;
    Script only = named("only");
    Auto speech({scripted_class(only)});
    // The option counts for its truth whatever its kind: a truth value as it
    // is, a number unless 0, a text unless empty.
    const struct {
        const char* what;
        Options options;
        bool interrupts;
    } cases[] = {
        {"absent", {}, false},
        {"true", {{"interrupt", true}}, true},
        {"false", {{"interrupt", false}}, false},
        {"1", {{"interrupt", 1}}, true},
        {"-1", {{"interrupt", -1}}, true},
        {"0", {{"interrupt", 0}}, false},
        {"\"yes\"", {{"interrupt", std::string("yes")}}, true},
        {"\"false\"", {{"interrupt", std::string("false")}}, true},
        {"\"0\"", {{"interrupt", std::string("0")}}, true},
        {"\"\"", {{"interrupt", std::string()}}, false},
        {"another option beside", {{"interrupt", true}, {"priority", 1}}, true},
        {"another option alone", {{"priority", 1}}, false},
    };
    // One Auto serves all cases; clearing per case leaves only the activity check and the speak
    // line, and the absence of any braille entry shows output never brailles.
    for (const auto& c : cases) {
        journal().clear();
        speech.output("101, 200", c.options);
        EXPECT_EQ(journal(),
                  (Lines{"only.is_active",
                         c.interrupts ? "only.speak 101, 200 (interrupt)" : "only.speak 101, 200"}))
            << "interrupt " << c.what;
    }
}

TEST_F(AutoOutput, BrailleHandsTheOptionsOn) {
    Script only = named("only");
    Auto speech({scripted_class(only)});
    // Braille receives the options map unchanged, including keys other than interrupt.
    speech.braille("dots", {{"interrupt", true}, {"priority", 1}});
    EXPECT_EQ(journal(),
              (Lines{"only.is_active", "only.braille dots [interrupt=true priority=1]"}));
}

TEST_F(AutoOutput, NothingActiveDoesNothingAndAnswersNothing) {
    Script idle = named("idle");
    idle.active = [] { return false; };
    Auto with_idle({scripted_class(idle)});
    // An empty class list gives an Auto with no back-ends that still answers every call without
    // throwing.
    Auto empty(std::vector<vox_relay::outputs::OutputClass>{});
    for (Auto* speech : {&with_idle, &empty}) {
        EXPECT_EQ(speech->speak("x", true), std::nullopt);
        EXPECT_EQ(speech->braille("x"), std::nullopt);
        EXPECT_NO_THROW(speech->output("x"));
        EXPECT_EQ(speech->is_system_output(), std::nullopt);
    }
    // Four calls on with_idle each ask its single back-end once, giving 4 entries; the empty Auto
    // adds none.
    EXPECT_EQ(journal(), Lines(4, "idle.is_active"));
}

TEST_F(AutoOutput, IsSystemOutputComesFromTheChosenBackend) {
    Script engine = named("engine");
    engine.settings.system_output = true;
    Script reader = named("reader");
    bool reader_active = false;
    reader.active = [&] { return reader_active; };
    // Reader is listed first: while inactive, engine answers with true; once reader is active its
    // own setting, false, is returned instead.
    Auto speech({scripted_class(reader), scripted_class(engine)});
    EXPECT_EQ(speech.is_system_output(), true);
    reader_active = true;
    EXPECT_EQ(speech.is_system_output(), false);
}

TEST_F(AutoOutput, ActivityTestErrorsPassThroughEvenWithALaterActiveBackend) {
    Script failing = named("failing"), fallback = named("fallback");
    failing.active = []() -> bool { throw errors::RuntimeError("reader crashed"); };
    Auto speech({scripted_class(failing), scripted_class(fallback)});
    // The exception from the first activity check escapes at once, so fallback is never asked, as
    // the single journal entry shows.
    EXPECT_THROW(speech.speak("x", true), errors::RuntimeError);
    EXPECT_EQ(journal(), Lines{"failing.is_active"});
}

// A reader that quit after it answered that it runs: its error reaches the
// caller (the announcer stops with it), and no later back-end takes the text.
TEST_F(AutoOutput, ErrorsOfTheChosenBackendPassThrough) {
    Script quitting = named("quitting"), fallback = named("fallback");
    quitting.deliver = [] { throw errors::ComError("the reader has quit", 0x800706BAL); };
    Auto speech({scripted_class(quitting), scripted_class(fallback)});
    EXPECT_THROW(speech.speak("101, 200", true), errors::ComError);
    EXPECT_THROW(speech.output("101, 200"), errors::ComError);
    EXPECT_THROW(speech.braille("dots"), errors::ComError);
    // Quitting still answers active each time, so all three calls choose it again and fail, and
    // fallback never receives the text.
    EXPECT_EQ(journal(), (Lines{"quitting.is_active", "quitting.speak 101, 200 (interrupt)",
                                "quitting.is_active", "quitting.speak 101, 200",
                                "quitting.is_active", "quitting.braille dots"}));
}

TEST_F(AutoOutput, SecondAutoBuildsItsOwnBackends) {
    Script only = named("only");
    int built = 0;
    only.construct = [&] { ++built; };
    // Both Autos use the same Script, yet construct runs once per Auto, so built reaches 2 and the
    // back-end pointers differ.
    Auto a({scripted_class(only)}), b({scripted_class(only)});
    EXPECT_EQ(built, 2);
    EXPECT_NE(a.outputs()[0].get(), b.outputs()[0].get());
}

}  // namespace
