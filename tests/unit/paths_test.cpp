#include <gtest/gtest.h>

#include "hostkit/paths.hpp"
#include "platform/os_name.hpp"
#include "test_support.hpp"

namespace {

namespace paths = hostkit::paths;

#ifdef _WIN32
constexpr const char* kTestProgram = "unit_tests.exe";
#else
constexpr const char* kTestProgram = "unit_tests";
#endif

TEST(Paths, AllLocationsNameTheProgramFolder) {
    const std::string folder = test_support::program_folder_text();
    EXPECT_TRUE(paths::is_frozen());
    EXPECT_FALSE(paths::is_self_extracting());
    EXPECT_FALSE(paths::is_interactive());
    EXPECT_EQ(paths::get_executable(), test_support::in_program_folder({kTestProgram}));
    EXPECT_EQ(paths::get_module(), test_support::in_program_folder({kTestProgram}));
    EXPECT_EQ(paths::executable_directory(), folder);
    EXPECT_EQ(paths::app_path(), folder);
    EXPECT_EQ(paths::embedded_data_path(), folder);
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
