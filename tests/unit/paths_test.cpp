/*
 * Tests hostkit::paths, which reports where the running program and its data live and which
 * operating system it runs on. The tests check that every location names the folder of the test
 * executable, and that settle_facts derives the system flags from a name and loads the shell
 * folders only for "Windows". For "Darwin", get_executable_on must swap the runtime launcher for
 * the entry listed beside it in its folder. The MacProgramFolder fixture builds throwaway folders
 * under the program folder for those cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace paths = hostkit::paths;
using test_support::in_program_folder;
using test_support::path_of;

#ifdef _WIN32
// The file name of this test binary, compared with what get_executable and get_module report.
constexpr const char* kTestProgram = "unit_tests.exe";
#else
constexpr const char* kTestProgram = "unit_tests";
#endif

TEST(Paths, AllLocationsNameTheProgramFolder) {
    // Asked from another current folder: the program folder is where the
    // executable lies, not where the program was started from.
    const test_support::CurrentFolder elsewhere(test_support::program_folder().parent_path());
    // The expected text of the program folder, compared with each location helper below.
    const std::string folder = test_support::program_folder_text();
    // The test binary counts as frozen, and as neither self-extracting nor interactive.
    EXPECT_TRUE(paths::is_frozen());
    EXPECT_FALSE(paths::is_self_extracting());
    EXPECT_FALSE(paths::is_interactive());
    // The module and the executable are the same file here, so both equal kTestProgram in the
    // program folder.
    EXPECT_EQ(paths::get_executable(), in_program_folder({kTestProgram}));
    EXPECT_EQ(paths::get_module(), in_program_folder({kTestProgram}));
    EXPECT_EQ(paths::executable_directory(), folder);
    EXPECT_EQ(paths::app_path(), folder);
    EXPECT_EQ(paths::embedded_data_path(), folder);
    EXPECT_EQ(paths::module_path(), folder);
}

TEST(Paths, OperatingSystemIsTheOneTheBuildTargets) {
    // The system's name as the build names it (CMake's CMAKE_SYSTEM_NAME).
    EXPECT_EQ(paths::plat(), PH_TEST_TARGET_SYSTEM);
#ifdef _WIN32
    EXPECT_TRUE(paths::is_windows());
    EXPECT_FALSE(paths::is_linux());
#else
    EXPECT_TRUE(paths::is_linux());
    EXPECT_FALSE(paths::is_windows());
#endif
    // Neither build target is macOS, so is_mac is false in both branches.
    EXPECT_FALSE(paths::is_mac());
}

// settle_facts takes a system name and a loader callback; it stores the name as plat and calls the
// loader once, only for the exact name "Windows".
TEST(Paths, SettlingLoadsTheShellFoldersOnWindowsOnly) {
    struct Case {
        const char* os;
        bool windows, mac, linux_;
    };
    // Matching is case-sensitive: "windows" sets no flag, and an unknown or empty name leaves all
    // three flags false.
    for (const auto& [os, windows, mac, linux_] : std::vector<Case>{
             {"Windows", true, false, false},
             {"Darwin", false, true, false},
             {"Linux", false, false, true},
             {"SunOS", false, false, false},
             {"windows", false, false, false},
             {"", false, false, false},
         }) {
        SCOPED_TRACE(os);
        // Counts loader calls to show the callback runs once for Windows and never for other
        // names.
        int loads = 0;
        const paths::Facts facts = paths::settle_facts(os, [&loads] { ++loads; });
        EXPECT_EQ(facts.plat, os);
        EXPECT_EQ(facts.flags.is_windows, windows);
        EXPECT_EQ(facts.flags.is_mac, mac);
        EXPECT_EQ(facts.flags.is_linux, linux_);
        EXPECT_FALSE(facts.is_self_extracting);
        EXPECT_EQ(loads, windows ? 1 : 0);
    }
}

TEST(Paths, AFailureToLoadTheShellFoldersEndsTheSettling) {
    // A loader that throws: on Windows the exception leaves settle_facts unchanged, while Linux
    // never calls the loader.
    const auto cannot_bind = [] { throw errors::AttributeLookupError("no SHGetFolderPathW"); };
    EXPECT_THROW(paths::settle_facts("Windows", cannot_bind), errors::AttributeLookupError);
    EXPECT_NO_THROW(paths::settle_facts("Linux", cannot_bind));
}

// Folders of the test's own, each a program folder of a macOS program: the
// runtime launcher (the running executable) and what stands beside it.
class MacProgramFolder : public ::testing::Test {
  protected:
    // Starts each test from an empty root folder, removing whatever an earlier run left.
    void SetUp() override {
        root_ = in_program_folder({"mac program folders"});
        fs::remove_all(path_of(root_));
        fs::create_directories(path_of(root_));
    }
    void TearDown() override {
        // Cleanup ignores errors so that a failed removal does not fail the test.
        std::error_code ignored;
        fs::remove_all(path_of(root_), ignored);
    }
    // A new folder in the root holding `entries`, made in that order; its text.
    std::string folder_with(const std::string& name, const std::vector<std::string>& entries) {
        const std::string folder = root_ + test_support::kSeparator + name;
        fs::create_directory(path_of(folder));
        // Each entry is written as a file whose content is its own name.
        for (const auto& entry : entries) std::ofstream(path_of(in(folder, entry))) << entry;
        return folder;
    }
    static std::string in(const std::string& folder, const std::string& entry) {
        return folder + test_support::kSeparator + entry;
    }
    // The entry names of `folder` in the order the system lists them.
    static std::vector<std::string> listing(const std::string& folder) {
        std::vector<std::string> names;
        // The UTF-8 file name is copied into a std::string, so non-ASCII names arrive intact.
        for (const auto& entry : fs::directory_iterator(path_of(folder)))
            names.push_back(
                reinterpret_cast<const char*>(entry.path().filename().u8string().c_str()));
        return names;
    }
    // The launcher name comes from paths::kRuntimeLauncherName, so the tests follow whatever name
    // the library uses.
    static std::string launcher() { return std::string(paths::kRuntimeLauncherName); }

    std::string root_;
};

TEST_F(MacProgramFolder, TheProgramBesideTheLauncherWhicheverIsListedFirst) {
    // Folders made in both orders, with names on both sides of the launcher's
    // in the alphabet (Windows lists names sorted), until the system has
    // listed the launcher both first and second.
    bool launcher_first = false, launcher_second = false;
    // Up to 64 folders alternate creation order every step and name side every two steps; the loop
    // stops once the listing has shown the launcher both first and second.
    for (int i = 0; i < 64 && !(launcher_first && launcher_second); ++i) {
        // e.g. i = 0 gives "a herald 0" created after the launcher, i = 1 gives "a herald 1"
        // created before it, and i = 2 and 3 use "z herald".
        const std::string program = (i % 4 < 2 ? "a herald " : "z herald ") + std::to_string(i);
        std::vector<std::string> entries = {launcher(), program};
        if (i % 2 == 1) std::swap(entries[0], entries[1]);
        const std::string folder = folder_with("app " + std::to_string(i), entries);
        (listing(folder).front() == launcher() ? launcher_first : launcher_second) = true;
        // Whatever the listing order, the answer is the other entry, never the launcher.
        EXPECT_EQ(paths::get_executable_on("Darwin", in(folder, launcher())), in(folder, program));
    }
    EXPECT_TRUE(launcher_first && launcher_second) << "the listing order never changed";
}

TEST_F(MacProgramFolder, WithoutTheLauncherTheFirstEntryListed) {
    const std::string folder = folder_with("plain", {"zeta", "alpha", "mid"});
    // With no launcher in the folder, the answer is the first listed entry, which may be the given
    // file itself.
    EXPECT_EQ(paths::get_executable_on("Darwin", in(folder, "zeta")),
              in(folder, listing(folder).front()));
}

TEST_F(MacProgramFolder, TheFolderIsMadeAbsolute) {
    // With the root current, a path with "." and ".." segments resolves to an absolute folder,
    // e.g. ./x/../relative/launcher gives root/relative/herald.
    folder_with("relative", {launcher(), "herald"});
    const test_support::CurrentFolder in_root(path_of(root_));
    const std::string sep(1, test_support::kSeparator);
    EXPECT_EQ(paths::get_executable_on(
                  "Darwin", "." + sep + "x" + sep + ".." + sep + "relative" + sep + launcher()),
              in(in(root_, "relative"), "herald"));
}

TEST_F(MacProgramFolder, NothingBesideTheLauncherIsAnIndexError) {
    const std::string alone = folder_with("alone", {launcher()});
    // A folder holding only the launcher, or nothing at all, leaves no other entry and raises
    // IndexError.
    EXPECT_THROW(paths::get_executable_on("Darwin", in(alone, launcher())), errors::IndexError);
    const std::string empty = folder_with("empty", {});
    EXPECT_THROW(paths::get_executable_on("Darwin", in(empty, launcher())), errors::IndexError);
}

TEST_F(MacProgramFolder, AFolderThatCannotBeListedIsAnOSError) {
    const std::string missing = in(root_, "missing");
    try {
        paths::get_executable_on("Darwin", in(missing, launcher()));
        ADD_FAILURE() << "a missing folder was listed";
    } catch (const errors::OSError& error) {
        // The OSError message names the folder that could not be listed.
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
}

TEST_F(MacProgramFolder, OtherSystemsTakeTheRunningExecutableAsItIs) {
    const std::string folder = folder_with("other", {launcher(), "herald"});
    // Only the exact name "Darwin" triggers the swap; "darwin" and other systems get the path back
    // unchanged.
    for (const char* os : {"Windows", "Linux", "SunOS", "darwin"})
        EXPECT_EQ(paths::get_executable_on(os, in(folder, launcher())), in(folder, launcher()))
            << os;
}

}  // namespace
