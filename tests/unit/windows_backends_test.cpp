// The Windows client-library back-ends together, in the order Auto tries
// them, over their fakes.
#include <gtest/gtest.h>

#include "errors/error_kinds.hpp"
#include "fake_reader.hpp"
#include "vox_relay/output_classes.hpp"
#include "vox_relay/outputs/auto.hpp"
#include "vox_relay/outputs/dolphin.hpp"
#include "vox_relay/outputs/nvda.hpp"
#include "vox_relay/outputs/pc_talker.hpp"
#include "vox_relay/outputs/registry.hpp"
#include "vox_relay/outputs/system_access.hpp"
#include "vox_relay/outputs/zdsr.hpp"

namespace {

using test_support::FakeNvda;
using test_support::FakeReader;
using namespace vox_relay::outputs;
using Lines = std::vector<std::string>;

// The classes as Auto takes them: on Windows from the registry itself,
// elsewhere (where the registry holds other systems' back-ends) in the
// Windows registration order.
std::vector<OutputClass> windows_classes() {
#ifdef _WIN32
    return vox_relay::get_output_classes();
#else
    return sorted_by_priority({output_class<NVDA>(), output_class<SystemAccess>(),
                               output_class<Dolphin>(), output_class<PCTalker>(),
                               output_class<ZDSR>()});
#endif
}

TEST(WindowsBackends, AutoPassesTheReadersThatAreNotRunning) {
    FakeNvda nvda;
    FakeReader system_access("FAKE_SA"), dolphin("FAKE_DOLPHIN"), pc_talker("FAKE_PCTK"),
        zdsr("FAKE_ZDSR");
    // System Access and Dolphin would answer that they run, but a 64-bit
    // process holds neither library.
    system_access.set("RUNNING", 1);
    dolphin.set("SYSTEM", 1);
    nvda.running(1);
    pc_talker.set("STATUS", 1);

    Auto speech(windows_classes());
    std::vector<std::string> names;
    for (const auto& output : speech.outputs()) names.push_back(output->settings().name);
    EXPECT_EQ(names, (Lines{"System Access", "NVDA", "Dolphin", "PC Talker", "ZDSR"}));
    if (speech.outputs().front()->is_32bit()) GTEST_SKIP() << "written for a 64-bit process";

    speech.speak("101, 200", true);
    pc_talker.set("STATUS", 0);
    speech.speak("102, 200", true);
    speech.speak("103, 200", true);

    EXPECT_EQ(nvda.calls(), Lines(3, "testIfRunning"));
    EXPECT_EQ(pc_talker.calls(),
              (Lines{"PCTKStatus", "PCTKVReset", "PCTKPRead <3130312c20323030> 0 1", "PCTKStatus",
                     "PCTKStatus"}));
    EXPECT_EQ(zdsr.calls(), (Lines{R"(InitTTS 0 "")", "GetSpeakState", R"(Speak "102, 200" 1)",
                                   "GetSpeakState", R"(Speak "103, 200" 1)"}));
    EXPECT_TRUE(system_access.calls().empty());
    EXPECT_TRUE(dolphin.calls().empty());
}

constexpr char kAbsentLibrary[] = "absentClientLibrary.dll";

// PC-Talker and ZDSR name a 64-bit library: without it Auto cannot be made.
// The loader's error is no OutputError, so it is not passed over.
TEST(WindowsBackends, AMissingClientLibraryEndsTheAutoConstruction) {
    using test_support::LoadedFrom;
    for (const auto& missing : {output_class<LoadedFrom<PCTalker, kAbsentLibrary>>(),
                                output_class<LoadedFrom<ZDSR, kAbsentLibrary>>()}) {
        try {
            Auto speech({output_class<SystemAccess>(), missing});
            ADD_FAILURE() << missing.name() << ": Auto was made without its library";
        } catch (const errors::OSError& error) {
            EXPECT_NE(std::string(error.what()).find(kAbsentLibrary), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
