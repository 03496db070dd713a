/*
 * Tests the Output base class: how construction picks and loads a client library for a word size,
 * shares loaded libraries and attaches argument types. They also cover how the base operations
 * behave when a derived class overrides little or nothing. Configured wraps Output so each test
 * chooses the Settings, and optionally the architecture, that the base constructor receives. The
 * last test drives output() through a scripted output that writes each call into a shared journal.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_outputs.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/base.hpp"

namespace {

using nativegate::ArgType;
using vox_relay::outputs::Options;
using vox_relay::outputs::Output;
using vox_relay::outputs::Settings;

// An output whose settings a test chooses, built through the base construction:
// as the running process builds it, or as a process of another word size would.
class Configured : public Output {
  public:
    // settings() answers this copy, so the object keeps the test's settings after the argument is
    // gone.
    explicit Configured(const Settings& settings) : Output(settings), settings_(settings) {}
    // Naming an architecture such as "32bit" makes the base choose files as a process of that word
    // size would.
    Configured(const Settings& settings, std::string_view architecture)
        : Output(settings, architecture), settings_(settings) {}
    const Settings& settings() const override { return settings_; }

  private:
    Settings settings_;
};

// Default settings apart from the two library file names.
Settings with_libraries(std::optional<std::string> lib32, std::optional<std::string> lib64) {
    Settings s;
    s.lib32 = std::move(lib32);
    s.lib64 = std::move(lib64);
    return s;
}

const bool k32bit = sizeof(void*) == 4;

// The 32-bit build takes the 32-bit file where a class names one, and the
// other file otherwise; the 64-bit program never takes the 32-bit file. An
// empty name is no name.
TEST(OutputConstruction, ChoosesTheLibraryForTheWordSize) {
    const std::string lib32 = "nvdaControllerClient32.dll";
    const std::string lib64 = "nvdaControllerClient64.dll";
    using File = std::optional<std::string>;
    // Each row gives both names and the file expected at 32-bit and at 64-bit; e.g. {"", lib64}
    // loads lib64 at both sizes, since the empty 32-bit name counts as absent.
    const struct {
        File lib32, lib64;
        File loaded_at_32, loaded_at_64;  // file name, or nothing
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"", "", std::nullopt, std::nullopt},
        {lib32, std::nullopt, lib32, std::nullopt},
        {lib32, "", lib32, std::nullopt},
        {lib32, lib64, lib32, lib64},
        {"", lib64, lib64, lib64},
        {std::nullopt, lib64, lib64, lib64},
    };
    for (const auto& c : cases) {
        for (const auto& [architecture, loaded] :
             {std::pair{"32bit", c.loaded_at_32}, {"64bit", c.loaded_at_64}}) {
            SCOPED_TRACE(std::string(architecture) + ", lib32 " + c.lib32.value_or("(none)") +
                         ", lib64 " + c.lib64.value_or("(none)"));
            Configured output(with_libraries(c.lib32, c.lib64), architecture);
            // is_32bit follows the architecture passed in, not the running process.
            EXPECT_EQ(output.is_32bit(), std::string_view(architecture) == "32bit");
            if (!loaded) {
                EXPECT_EQ(output.lib(), nullptr);
            } else {
                ASSERT_NE(output.lib(), nullptr);
                // Files are looked up in vox_relay/lib under the program folder.
                EXPECT_EQ(output.lib()->path(),
                          test_support::in_program_folder({"vox_relay", "lib", *loaded}));
            }
        }
    }
    // The running process's own word size.
    EXPECT_EQ(Configured(Settings{}).is_32bit(), k32bit);
    EXPECT_EQ(Configured(with_libraries(lib32, lib64)).lib()->path(),
              test_support::in_program_folder({"vox_relay", "lib", k32bit ? lib32 : lib64}));
}

// Two outputs naming the same file get the same library pointer; turning on cdll gives a different
// one, opened with the C convention.
TEST(OutputConstruction, OutputsNamingOneFileShareOneLibrary) {
    const Settings settings = with_libraries(std::nullopt, "nvdaControllerClient64.dll");
    Configured a(settings), b(settings);
    EXPECT_EQ(a.lib(), b.lib());
    Settings c_convention = settings;
    c_convention.cdll = true;
    Configured c(c_convention);
    EXPECT_NE(c.lib(), a.lib());
    EXPECT_EQ(c.lib()->convention(), platform::CallingConvention::C);
}

TEST(OutputConstruction, MissingFileIsAnOSErrorNotAnOutputError) {
    // The loader's OSError passes out of the constructor unchanged.
    EXPECT_THROW(Configured(with_libraries(std::nullopt, "missing_reader.dll")), errors::OSError);
}

// speakText is missing from this library, so its entry is skipped rather than failing, and
// brailleMessage still gets its CInt type.
TEST(OutputConstruction, ArgtypesOfMissingExportsAreSkipped) {
    test_support::FakeNvda fake;
    Settings settings = with_libraries(std::nullopt, "nvdaWithoutTest.dll");
    settings.argtypes = {{"nvdaController_speakText", {ArgType::WideString}},
                         {"nvdaController_brailleMessage", {ArgType::CInt}}};
    Configured output(settings);
    // The entry after the missing export was still attached.
    EXPECT_THROW(output.lib()->call("nvdaController_brailleMessage", {std::string("x")}),
                 errors::TypeError);
}

// The base speak and braille return false, meaning nothing was done, while is_active and silence
// have no base behaviour and raise AttributeLookupError.
TEST(OutputOperations, BaseSpeaksAndBraillesNothing) {
    Configured output(Settings{});
    EXPECT_EQ(output.speak("x", true), false);
    EXPECT_EQ(output.braille("x"), false);
    EXPECT_EQ(output.is_system_output(), false);
    EXPECT_THROW(output.is_active(), errors::AttributeLookupError);
    EXPECT_THROW(output.silence(), errors::AttributeLookupError);
    Settings system;
    system.system_output = true;
    EXPECT_EQ(Configured(system).is_system_output(), true);
}

// The error comes again on the second call, and the message names the output "Unnamed Output".
TEST(OutputOperations, OutputWithoutOwnMethodsRaisesAtEveryCall) {
    Configured output(Settings{});
    for (int call = 0; call < 2; ++call) {
        try {
            output.output("hello");
            ADD_FAILURE() << "no error at call " << call;
        } catch (const errors::RuntimeError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Output <Unnamed Output output> does not have any method defined to output");
        }
    }
}

TEST(OutputOperations, OutputOfAClassWithOnlySpeak) {
    // A speak that returns nullopt still counts as a defined output method, so output() succeeds
    // and delivers each text.
    struct SpeakOnly : Configured {
        SpeakOnly() : Configured(Settings{}) {}
        std::optional<bool> speak(const std::string& text, bool) override {
            spoken.push_back(text);
            return std::nullopt;
        }
        std::vector<std::string> spoken;
    } output;
    // The check does not stick: the base braille run on its own, and each
    // output's own run of it, count for no later output of the same object.
    EXPECT_EQ(output.braille("alone"), false);
    // Options carrying only priority are accepted and do not stop the text from being spoken.
    for (const char* text : {"hello", "again", "and again"})
        EXPECT_NO_THROW(output.output(text, Options{{"priority", 1}})) << text;
    EXPECT_EQ(output.spoken, (std::vector<std::string>{"hello", "again", "and again"}));
}

TEST(OutputOperations, OutputHandsItsOptionsToSpeakAndBraille) {
    using Lines = std::vector<std::string>;
    // The scripted output named "reader" writes each call it receives into
    // test_support::journal(), which is cleared before each case.
    const test_support::Script script = test_support::named("reader");
    test_support::ScriptedOutput reader(script);
    // speak judges interrupt by truthiness: true, 2 and "yes" interrupt, while false, 0 and the
    // empty string do not. braille receives the options as given, printed in brackets.
    const struct {
        Options options;
        Lines done;
    } cases[] = {
        {{}, {"reader.speak text", "reader.braille text"}},
        {{{"interrupt", true}},
         {"reader.speak text (interrupt)", "reader.braille text [interrupt=true]"}},
        {{{"interrupt", false}, {"priority", 1}},
         {"reader.speak text", "reader.braille text [interrupt=false priority=1]"}},
        {{{"interrupt", 2}},
         {"reader.speak text (interrupt)", "reader.braille text [interrupt=2]"}},
        {{{"interrupt", 0}}, {"reader.speak text", "reader.braille text [interrupt=0]"}},
        {{{"interrupt", std::string("yes")}},
         {"reader.speak text (interrupt)", R"(reader.braille text [interrupt="yes"])"}},
        {{{"interrupt", std::string()}},
         {"reader.speak text", R"(reader.braille text [interrupt=""])"}},
    };
    for (const auto& c : cases) {
        test_support::journal().clear();
        // output() calls speak and then braille, the order the journal lines show.
        reader.output("text", c.options);
        EXPECT_EQ(test_support::journal(), c.done);
    }
}

}  // namespace
