#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "platform/utf8_path.hpp"

namespace {

namespace fs = std::filesystem;
using hostkit::paths::ensure_path;
using platform::path_from_utf8;

// A fresh folder in the program folder, named in UTF-8, for one test.
class EnsurePath : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = hostkit::paths::app_path() + "/ensure_path " +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                " Zo\xC3\xAB \xE6\x96\x87";
        fs::remove_all(path_from_utf8(root_));
        fs::create_directories(path_from_utf8(root_));
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(path_from_utf8(root_), ignored);
    }
    std::string in_root(const std::string& name) const { return root_ + "/" + name; }
    static bool is_folder(const std::string& path) {
        return fs::is_directory(path_from_utf8(path));
    }

    std::string root_;
};

TEST_F(EnsurePath, CreatesTheWholeChainAndReturnsItsArgument) {
    const std::string path = in_root("\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0/two/three");
    EXPECT_EQ(ensure_path(path), path);
    EXPECT_TRUE(is_folder(path));
    // A trailing separator names the same folder.
    const std::string trailing = in_root("trailing/");
    EXPECT_EQ(ensure_path(trailing), trailing);
    EXPECT_TRUE(is_folder(in_root("trailing")));
}

TEST_F(EnsurePath, SomethingAlreadyThereIsLeftAlone) {
    const std::string folder = in_root("folder");
    const std::string file = in_root("file.txt");
    fs::create_directory(path_from_utf8(folder));
    std::ofstream(path_from_utf8(file)) << "kept";
    EXPECT_EQ(ensure_path(folder), folder);
    EXPECT_EQ(ensure_path(file), file);
    EXPECT_TRUE(fs::is_regular_file(path_from_utf8(file)));
    EXPECT_EQ(fs::file_size(path_from_utf8(file)), 4u);
}

TEST_F(EnsurePath, AFileInTheWayIsAnOSError) {
    std::ofstream(path_from_utf8(in_root("file.txt"))) << "in the way";
    EXPECT_THROW(ensure_path(in_root("file.txt/sub/leaf")), errors::OSError);
    EXPECT_TRUE(fs::is_regular_file(path_from_utf8(in_root("file.txt"))));
}

TEST_F(EnsurePath, TheParentsMadeBeforeAFailureStay) {
    // No file system takes a single name of 300 characters.
    const std::string made = in_root("made/also made");
    try {
        ensure_path(made + "/" + std::string(300, 'x'));
        ADD_FAILURE() << "a name of 300 characters was created";
    } catch (const errors::OSError& error) {
        EXPECT_NE(std::string(error.what()).find("also made"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(is_folder(made));
}

}  // namespace
