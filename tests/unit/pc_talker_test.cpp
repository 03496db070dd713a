/*
 * Tests the PCTalker output against a FakeReader registered as "FAKE_PCTK", which logs each
 * client-library call and lets a test set the STATUS it reports. The tests check the class
 * settings and its C calling convention, and which status values make it active. They also check
 * how text is converted to code page 932 before PCTKPRead, that interrupting resets first, and how
 * Auto behaves when an export is missing.
 */
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_reader.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/output_class.hpp"
#include "vox_relay/outputs/pc_talker.hpp"
#include "vox_relay/outputs/zdsr.hpp"

namespace {

using nativegate::ArgType;
using test_support::FakeReader;
using vox_relay::outputs::Auto;
using vox_relay::outputs::output_class;
using vox_relay::outputs::PCTalker;
using Lines = std::vector<std::string>;

// A library that lacks PCTKStatus and PCTKPRead.
constexpr char kPartialLibrary[] = "pctkusrWithoutStatus.dll";
using PartialPCTalker = test_support::LoadedFrom<PCTalker, kPartialLibrary>;

TEST(PCTalkerBackend, Settings) {
    const auto& s = PCTalker::class_settings();
    EXPECT_EQ(s.name, "PC Talker");
    EXPECT_EQ(s.lib32, "pctkusr.dll");
    EXPECT_EQ(s.lib64, "pctkusr64.dll");
    EXPECT_TRUE(s.cdll);
    EXPECT_EQ(s.priority, 100);
    using Entry = std::pair<std::string, std::vector<ArgType>>;
    // Only PCTKPRead has declared argument types: a byte string and two ints.
    EXPECT_EQ(
        s.argtypes,
        (std::vector<Entry>{{"PCTKPRead", {ArgType::ByteString, ArgType::CInt, ArgType::CInt}}}));
    PCTalker pc_talker;
    // cdll being true makes the library load with the C convention.
    EXPECT_EQ(pc_talker.lib()->convention(), nativegate::CallingConvention::C);
}

// Any nonzero status, negative included, means active; only zero means inactive.
TEST(PCTalkerBackend, ActiveForEveryStatusButZero) {
    FakeReader fake("FAKE_PCTK");
    PCTalker pc_talker;
    for (const auto& [status, active] : {std::pair{0, false}, {1, true}, {-1, true}, {3, true}}) {
        fake.set("STATUS", status);
        EXPECT_EQ(pc_talker.is_active(), active) << "PCTKStatus returned " << status;
    }
    EXPECT_EQ(fake.calls(), Lines(4, "PCTKStatus"));
}

TEST(PCTalkerBackend, ReadsTheTextInCodePage932) {
    FakeReader fake("FAKE_PCTK");
    PCTalker pc_talker;
    // The bytes in hex, followed by the two constants.
    const struct {
        std::string text;
        std::string logged;
    } cases[] = {
        {"101, 200", "PCTKPRead <3130312c20323030> 0 1"},
        {"", "PCTKPRead <> 0 1"},
        {"\u3042", "PCTKPRead <82a0> 0 1"},                    // あ
        {"\u3042\u30A2\uFF71", "PCTKPRead <82a08341b1> 0 1"},  // あ, ア, half-width ｱ
        {"\U0001F600", "PCTKPRead <3f> 0 1"},                  // not in the code page
        {"x\u00E9y", "PCTKPRead <783f79> 0 1"},                // é: no best fit to e
        {"1\xFFz", "PCTKPRead <313f7a> 0 1"},                  // not UTF-8: still read
    };
    // Characters with no mapping in the code page, and bytes that are not valid UTF-8, each become
    // the same single replacement byte instead of failing the read.
    for (const auto& c : cases) {
        // Clears the log so that each case checks exactly one read.
        fake.forget_calls();
        pc_talker.speak(c.text);
        EXPECT_EQ(fake.calls(), Lines{c.logged}) << c.logged;
    }
}

TEST(PCTalkerBackend, InterruptResetsFirst) {
    FakeReader fake("FAKE_PCTK");
    PCTalker pc_talker;
    // Interrupting puts PCTKVReset before the read, and silence() calls PCTKVReset alone.
    pc_talker.speak("101, 200", true);
    pc_talker.speak("102, 200", false);
    pc_talker.silence();
    EXPECT_EQ(fake.calls(), (Lines{"PCTKVReset", "PCTKPRead <3130312c20323030> 0 1",
                                   "PCTKPRead <3130322c20323030> 0 1", "PCTKVReset"}));
}

TEST(PCTalkerBackend, AutoAsksResetsThenReads) {
    FakeReader fake("FAKE_PCTK");
    // STATUS 1 makes Auto use this output; after STATUS 0 it only asks and speaks nothing.
    fake.set("STATUS", 1);
    Auto speech({output_class<PCTalker>()});
    speech.speak("101, 200", true);
    fake.set("STATUS", 0);
    speech.speak("not read", true);
    EXPECT_EQ(fake.calls(), (Lines{"PCTKStatus", "PCTKVReset", "PCTKPRead <3130312c20323030> 0 1",
                                   "PCTKStatus"}));
}

TEST(PCTalkerBackend, AMissingStatusExportFailsThroughAuto) {
    FakeReader fake("FAKE_PCTK");
    FakeReader zdsr("FAKE_ZDSR");  // would be active
    PartialPCTalker pc_talker;     // construction still succeeds
    // With PCTKStatus missing, is_active raises instead of answering false as the NVDA output
    // does.
    EXPECT_THROW(pc_talker.is_active(), errors::AttributeLookupError);
    // speak resets before it reaches the missing PCTKPRead, which is why PCTKVReset is the only
    // logged call.
    EXPECT_THROW(pc_talker.speak("x", true), errors::AttributeLookupError);
    EXPECT_EQ(fake.calls(), Lines{"PCTKVReset"});

    // The error from the first output propagates out of Auto's speak, so the ZDSR output after it
    // is never called.
    Auto speech({output_class<PartialPCTalker>(), output_class<vox_relay::outputs::ZDSR>()});
    EXPECT_THROW(speech.speak("101, 200", true), errors::AttributeLookupError);
    EXPECT_TRUE(zdsr.calls().empty());
}

}  // namespace
