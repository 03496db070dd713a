// On Linux, building the back-end registry and the automatic output over the
// real Linux back-ends never loads the COM object loader, nor touches a COM
// wrapper cache where the Windows repair would delete one.
//
// The Speech Dispatcher back-end connects as it is built: to a socket in the
// test's own folder, where nothing listens, and libspeechd's autospawn finds
// no program to start, so the test never reaches or starts a server of the
// user's.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "nativegate/com.hpp"
#include "vox_relay/output_classes.hpp"
#include "vox_relay/outputs/auto.hpp"

namespace {

namespace fs = std::filesystem;

TEST(LinuxAuto, NeverTouchesCom) {
    const fs::path scratch =
        fs::temp_directory_path() / ("auto-without-com-" + std::to_string(::getpid()));
    const fs::path marker = scratch / "Temp" / "nativegate_com_cache" / "1" / "marker";
    fs::create_directories(marker.parent_path());
    std::ofstream(marker) << "stays";
    ::setenv("LOCALAPPDATA", scratch.c_str(), 1);
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + (scratch / "nobody.sock").string()).c_str(), 1);
    ::setenv("SPEECHD_CMD", (scratch / "no-speech-dispatcher").c_str(), 1);

    EXPECT_EQ(vox_relay::get_output_classes().size(), 2u);
    { vox_relay::outputs::Auto automatic; }
    EXPECT_FALSE(nativegate::com::com_module_loaded());
    EXPECT_TRUE(fs::exists(marker));
    fs::remove_all(scratch);
}

}  // namespace
