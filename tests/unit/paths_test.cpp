#include <gtest/gtest.h>

#include <filesystem>

#include "hostkit/paths.hpp"
#include "platform/os_name.hpp"
#include "test_support.hpp"

namespace {

namespace paths = hostkit::paths;

TEST(Paths, AllLocationsNameTheProgramFolder) {
    const auto folder = test_support::program_folder().string();
    EXPECT_TRUE(paths::is_frozen());
    EXPECT_FALSE(paths::is_self_extracting());
    EXPECT_FALSE(paths::is_interactive());
    EXPECT_EQ(paths::executable_directory(), folder);
    EXPECT_EQ(paths::app_path(), folder);
    EXPECT_EQ(paths::embedded_data_path(), folder);
    EXPECT_EQ(std::filesystem::path(paths::get_executable()).parent_path().string(), folder);
    EXPECT_EQ(paths::module_path(), folder);
}

TEST(Paths, OperatingSystemFlags) {
    EXPECT_EQ(paths::plat(), platform::os_name());
    const int set = int(paths::is_windows()) + int(paths::is_mac()) + int(paths::is_linux());
    EXPECT_EQ(set, 1);
#ifdef _WIN32
    EXPECT_TRUE(paths::is_windows());
#else
    EXPECT_TRUE(paths::is_linux());
#endif
}

}  // namespace
