/*
 * Tests how a client-library name becomes a path and a loaded library. client_library_path picks
 * vox_relay\lib under the program folder when anything, even a folder, stands there, and otherwise
 * lib\vox_relay\lib. When neither exists it reports the first. load_library loads that path
 * through the standard loader, or the C loader when asked, and raises OSError naming the path on
 * failure. The fixture copies the fake NVDA client under each test's own names and removes them
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/error_kinds.hpp"
#include "nativegate/library_loader.hpp"
#include "test_support.hpp"
#include "vox_relay/load_library.hpp"

namespace {

namespace fs = std::filesystem;

// Places (and afterwards removes) a copy of the fake library under a name of
// the test's own, at either candidate location.
class CandidatePaths : public ::testing::Test {
  protected:
    void TearDown() override {
        std::error_code ignored;  // a loaded library cannot be removed on Windows
        for (const auto& path : created_) fs::remove_all(path, ignored);
    }
    // The texts of the two candidate paths of a library name.
    static std::string first(const std::string& name) {
        return test_support::in_program_folder({"vox_relay", "lib", name});
    }
    static std::string second(const std::string& name) {
        return test_support::in_program_folder({"lib", "vox_relay", "lib", name});
    }
    // Copies the fake NVDA client, so each test name loads as a real library.
    void place_library(const std::string& text) {
        const fs::path path = test_support::path_of(text);
        fs::create_directories(path.parent_path());
        std::ifstream source(
            test_support::program_folder() / "vox_relay" / "lib" / "nvdaControllerClient64.dll",
            std::ios::binary);
        // Overwrites a copy that an earlier run could not remove while it was loaded.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << source.rdbuf();
        created_.push_back(path);
    }
    void place_folder(const std::string& text) {
        const fs::path path = test_support::path_of(text);
        fs::create_directories(path);
        created_.push_back(path);
    }

  private:
    std::vector<fs::path> created_;
};

TEST_F(CandidatePaths, FirstCandidateIsTheProgramsClientLibraryFolder) {
    place_library(first("first_only.dll"));
    EXPECT_EQ(vox_relay::client_library_path("first_only.dll"), first("first_only.dll"));
    EXPECT_EQ(vox_relay::load_library("first_only.dll")->path(), first("first_only.dll"));
}

TEST_F(CandidatePaths, SecondCandidateOnlyWhenNothingStandsAtTheFirst) {
    place_library(second("second_only.dll"));
    EXPECT_EQ(vox_relay::load_library("second_only.dll")->path(), second("second_only.dll"));

    // With copies at both places, the first candidate wins.
    place_library(first("both.dll"));
    place_library(second("both.dll"));
    EXPECT_EQ(vox_relay::client_library_path("both.dll"), first("both.dll"));
}

TEST_F(CandidatePaths, FolderAtTheFirstCandidateCountsAsExisting) {
    place_folder(first("a_folder.dll"));
    place_library(second("a_folder.dll"));
    EXPECT_EQ(vox_relay::client_library_path("a_folder.dll"), first("a_folder.dll"));
    // The folder stops the search at the first candidate. Loading tries the folder and fails there
    // instead of falling back to the copy at the second.
    EXPECT_THROW(vox_relay::load_library("a_folder.dll"), errors::OSError);
}

TEST_F(CandidatePaths, NeitherCandidateFailsWithOSErrorAtTheFirst) {
    EXPECT_EQ(vox_relay::client_library_path("absent.dll"), first("absent.dll"));
    try {
        vox_relay::load_library("absent.dll");
        FAIL() << "loading a missing library succeeded";
    } catch (const errors::OSError& error) {
        // The message carries the first candidate's path, the one that was tried.
        EXPECT_NE(std::string(error.what()).find(first("absent.dll")), std::string::npos)
            << error.what();
    }
}

TEST_F(CandidatePaths, CdllChoosesTheLoader) {
    place_library(first("convention.dll"));
    const auto standard = vox_relay::load_library("convention.dll");
    const auto c = vox_relay::load_library("convention.dll", true);
    // load_library returns the very object that the chosen loader caches for the path, so the two
    // loaders give different objects.
    EXPECT_EQ(standard, nativegate::standard_loader().load(first("convention.dll")));
    EXPECT_EQ(c, nativegate::c_loader().load(first("convention.dll")));
    EXPECT_NE(standard, c);
}

}  // namespace
