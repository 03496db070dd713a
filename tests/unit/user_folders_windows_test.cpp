// The user folders on Windows come from the shell folders of the Wine prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "folderfinder/folderfinder.hpp"
#include "hostkit/paths.hpp"
#include "platform/utf8_path.hpp"
#include "unicode/utf_conversion.hpp"

namespace {

namespace paths = hostkit::paths;

// Reads the variable into a 1024-unit UTF-16 buffer and converts it to UTF-8; the EXPECT fails the
// test when GetEnvironmentVariableW returns 0 for an unset or empty variable.
std::string environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    EXPECT_GT(::GetEnvironmentVariableW(name, value, 1024), 0u);
    return unicode::utf16_to_utf8(reinterpret_cast<const char16_t*>(value));
}

TEST(UserFoldersOnWindows, ComeFromTheShellFolders) {
    ASSERT_TRUE(paths::is_windows());
    EXPECT_EQ(paths::app_data_path("My App"), environment(L"APPDATA") + "\\My App");
    EXPECT_EQ(paths::documents_path(), environment(L"USERPROFILE") + "\\Documents");
    EXPECT_EQ(paths::documents_path(), folderfinder::get_my_documents());
    EXPECT_EQ(paths::get_applications_path(), environment(L"ProgramFiles"));
    // app_data_path only names the folder and must not create it.
    EXPECT_FALSE(std::filesystem::exists(platform::path_from_utf8(paths::app_data_path("My App"))));
}

TEST(UserFoldersOnWindows, PrepareAppDataPathCreatesTheFolder) {
    // The name holds non-ASCII UTF-8 bytes, so the conversion to a Windows path is exercised both
    // when the folder is created and when it is checked.
    const std::string name = "pointer_herald Zo\xC3\xAB \xE6\x96\x87";
    const std::string expected = environment(L"APPDATA") + "\\" + name;
    EXPECT_EQ(paths::prepare_app_data_path(name), expected);
    EXPECT_TRUE(std::filesystem::is_directory(platform::path_from_utf8(expected)));
    // The folder is removed so that a rerun starts without it.
    std::filesystem::remove(platform::path_from_utf8(expected));
}

TEST(UserFoldersOnWindows, OtherSystemsBranchesStillAnswerByName) {
    EXPECT_EQ(paths::get_applications_path_on("Darwin"), "/Applications");
    EXPECT_EQ(paths::get_applications_path_on("Linux"), std::nullopt);
    // The by-name branches for the other systems still answer in a Windows build, including the
    // unsupported-platform error.
    EXPECT_THROW(paths::app_data_path_on("SunOS", "x"), errors::RuntimeError);
}

}  // namespace
