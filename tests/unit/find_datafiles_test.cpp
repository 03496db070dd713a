#include <gtest/gtest.h>

#include <algorithm>

#include "platform/os_name.hpp"
#include "test_support.hpp"
#include "vox_relay/find_datafiles.hpp"

namespace {

TEST(FindDatafiles, NamesTheClientLibrariesOnWindowsOnly) {
    const auto found = vox_relay::find_datafiles();
    if (platform::os_name() != "Windows") {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, "vox_relay\\lib");
    const auto& files = found[0].second;
    for (const char* name : {"nvdaControllerClient32.dll", "nvdaControllerClient64.dll"}) {
        const std::string path = test_support::in_program_folder({"vox_relay", "lib", name});
        EXPECT_NE(std::find(files.begin(), files.end(), path), files.end()) << path;
    }
    for (const auto& file : files) EXPECT_TRUE(file.ends_with(".dll")) << file;
}

}  // namespace
