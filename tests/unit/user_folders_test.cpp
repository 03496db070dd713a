// The user folders of macOS, Linux and other systems, named through the
// operating-system seam, on a non-Windows build.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"

namespace {

namespace fs = std::filesystem;
namespace paths = hostkit::paths;

// Points HOME at a scratch folder (not created) for one test, and back.
class UserFolders : public ::testing::Test {
  protected:
    // HOME is saved only when set, so TearDown can tell an unset HOME from a set one and restore
    // either.
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) saved_home_ = home;
        scratch_ = fs::path(paths::app_path()) / "user_folders_scratch";
        // The scratch folder is removed first so that a leftover cannot fail the checks that
        // nothing was created.
        fs::remove_all(scratch_);
        // The home folder has spaces in its name and is never created, so the path functions must
        // work from the text alone.
        home_ = (scratch_ / "home of u").string();
        ::setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_home_)
            ::setenv("HOME", saved_home_->c_str(), 1);
        else
            ::unsetenv("HOME");
        fs::remove_all(scratch_);
    }

    std::optional<std::string> saved_home_;
    fs::path scratch_;
    std::string home_;
};

TEST(SystemFlags, FollowTheNameExactly) {
    // Each case gives a system name, then the expected is_windows, is_mac and is_linux; lowercase
    // "linux" and the empty name set none, so the match is exact and case-sensitive.
    const std::vector<std::tuple<const char*, bool, bool, bool>> cases = {
        {"Windows", true, false, false}, {"Darwin", false, true, false},
        {"Linux", false, false, true},   {"SunOS", false, false, false},
        {"linux", false, false, false},  {"", false, false, false},
    };
    for (const auto& [os, windows, mac, linux_] : cases) {
        const auto flags = paths::system_flags(os);
        EXPECT_EQ(flags.is_windows, windows) << os;
        EXPECT_EQ(flags.is_mac, mac) << os;
        EXPECT_EQ(flags.is_linux, linux_) << os;
    }
}

TEST_F(UserFolders, AppDataPathOfEachSystem) {
    EXPECT_EQ(paths::app_data_path_on("Darwin", "My App"),
              home_ + "/Library/Application Support/My App");
    EXPECT_EQ(paths::app_data_path_on("Linux", "My App"), home_ + "/.My_App");
    // On Linux each space becomes an underscore, the tab stays and a dot is put in front: " two
    // spaces" becomes "._two__spaces".
    EXPECT_EQ(paths::app_data_path_on("Linux", " two  spaces\tand a tab"),
              home_ + "/._two__spaces\tand_a_tab");
    // An empty name still gets the dot, giving home plus "/.".
    EXPECT_EQ(paths::app_data_path_on("Linux", ""), home_ + "/.");
    // An absolute name takes the place of the folder.
    EXPECT_EQ(paths::app_data_path_on("Darwin", "/opt/data"), "/opt/data");
    // app_data_path_on only names the folder; prepare_app_data_path is the one that creates it.
    EXPECT_FALSE(fs::exists(scratch_)) << "app_data_path created something";
}

TEST_F(UserFolders, AppDataPathOnAnyOtherSystemIsUnsupported) {
    // Lowercase "darwin" and "linux" are unsupported, although their capitalized forms work.
    for (const char* os : {"SunOS", "FreeBSD", "", "linux", "darwin"}) {
        try {
            paths::app_data_path_on(os, "My App");
            ADD_FAILURE() << os << " is supported";
        } catch (const errors::RuntimeError& error) {
            EXPECT_STREQ(error.what(), "Unsupported platform") << os;
        }
    }
    EXPECT_FALSE(fs::exists(scratch_));
}

TEST_F(UserFolders, DocumentsAndApplicationsOfEachSystem) {
    EXPECT_EQ(paths::documents_path_on("Darwin"), home_ + "/Documents");
    EXPECT_EQ(paths::documents_path_on("Linux"), home_);
    // Documents has no unsupported case here: any name other than Darwin or Windows gives the home
    // folder itself.
    EXPECT_EQ(paths::documents_path_on("SunOS"), home_);
    EXPECT_EQ(paths::get_applications_path_on("Darwin"), "/Applications");
    EXPECT_EQ(paths::get_applications_path_on("Linux"), std::nullopt);
    EXPECT_EQ(paths::get_applications_path_on("SunOS"), std::nullopt);
}

TEST_F(UserFolders, TheRunningSystemsAnswers) {
    // This test holds only on a Linux build; the ASSERT stops it anywhere else.
    ASSERT_TRUE(paths::is_linux());
    EXPECT_EQ(paths::app_data_path("My App"), home_ + "/.My_App");
    EXPECT_EQ(paths::documents_path(), home_);
    EXPECT_EQ(paths::get_applications_path(), std::nullopt);
}

TEST_F(UserFolders, PrepareAppDataPathCreatesTheWholeChainOnAFreshAccount) {
    const std::string expected = home_ + "/.My_App";
    EXPECT_EQ(paths::prepare_app_data_path("My App"), expected);
    EXPECT_EQ(paths::app_data_path("My App"), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    // A second call on the existing folder returns the same path instead of failing.
    EXPECT_EQ(paths::prepare_app_data_path("My App"), expected);
}

TEST_F(UserFolders, WithoutHomeTheAccountsHomeFolderServes) {
    ::unsetenv("HOME");
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(paths::documents_path_on("Linux"), account->pw_dir);
    ::setenv("HOME", "", 1);
    EXPECT_EQ(paths::documents_path_on("Linux"), account->pw_dir);
}

TEST_F(UserFolders, WindowsFoldersExistOnlyInWindowsBuilds) {
    // This is a non-Windows build, so every Windows branch throws RuntimeError instead of making
    // up a path.
    EXPECT_THROW(paths::app_data_path_on("Windows", "My App"), errors::RuntimeError);
    EXPECT_THROW(paths::documents_path_on("Windows"), errors::RuntimeError);
    EXPECT_THROW(paths::get_applications_path_on("Windows"), errors::RuntimeError);
}

}  // namespace
