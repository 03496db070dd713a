#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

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
    // Every entry below the root, as paths relative to it.
    std::set<fs::path> everything() const {
        std::set<fs::path> entries;
        const fs::path root = path_from_utf8(root_);
        for (const auto& entry : fs::recursive_directory_iterator(root))
            entries.insert(entry.path().lexically_relative(root));
        return entries;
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
#ifndef _WIN32
    // A link that leads nowhere is an entry there too: neither it nor its
    // target is touched.
    const std::string link = in_root("dangling");
    fs::create_symlink(path_from_utf8(in_root("nowhere")), path_from_utf8(link));
    EXPECT_EQ(ensure_path(link), link);
    EXPECT_TRUE(fs::is_symlink(path_from_utf8(link)));
    EXPECT_FALSE(fs::exists(path_from_utf8(in_root("nowhere"))));
#endif
}

// The ways a caller may write a folder's name with a separator or "." at its
// end: with "/" on every system, and with a backslash too on Windows.
std::vector<std::string> trailing_forms() {
    std::vector<std::string> forms = {"/", "/.", "/./", "//", "/./."};
#ifdef _WIN32
    for (const char* form : {"\\", "\\.", "\\.\\", "\\\\", "/.\\", "\\./"}) forms.push_back(form);
#endif
    return forms;
}

TEST_F(EnsurePath, AFolderNamedWithATrailingSeparatorOrDotIsLeftAlone) {
    fs::create_directory(path_from_utf8(in_root("there")));
    std::ofstream(path_from_utf8(in_root("there/kept.txt"))) << "kept";
    const auto before = everything();
    for (const auto& form : trailing_forms()) {
        const std::string path = in_root("there") + form;
        SCOPED_TRACE(path);
        EXPECT_EQ(ensure_path(path), path);
        EXPECT_EQ(everything(), before);
    }
}

TEST_F(EnsurePath, AMissingFolderNamedWithATrailingSeparatorOrDotIsCreated) {
    int n = 0;
    for (const auto& form : trailing_forms()) {
        const std::string folder = in_root("new " + std::to_string(++n) + "/leaf");
        const std::string path = folder + form;
        SCOPED_TRACE(path);
        EXPECT_EQ(ensure_path(path), path);
        EXPECT_TRUE(is_folder(folder));
        // Nothing but the folder and its parent.
        EXPECT_TRUE(fs::is_empty(path_from_utf8(folder)));
    }
    // A "." inside the path, and a ".." that names the folder above a new one.
    EXPECT_EQ(ensure_path(in_root("inner/./leaf")), in_root("inner/./leaf"));
    EXPECT_TRUE(is_folder(in_root("inner/leaf")));
    EXPECT_EQ(ensure_path(in_root("up/made/..")), in_root("up/made/.."));
    EXPECT_TRUE(is_folder(in_root("up/made")));
}

TEST_F(EnsurePath, AFileNamedAsAFolder) {
    std::ofstream(path_from_utf8(in_root("file.txt"))) << "kept";
    const auto before = everything();
    for (const char* form : {"/", "/.", "/sub/.."}) {
        const std::string path = in_root("file.txt") + form;
        SCOPED_TRACE(path);
#ifdef _WIN32
        // Windows reads a trailing separator, "." and "sub/.." off the name
        // before it looks: the path is the file itself, which is left alone.
        EXPECT_EQ(ensure_path(path), path);
#else
        // POSIX looks for a folder there, and a file is none.
        EXPECT_THROW(ensure_path(path), errors::OSError);
#endif
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(fs::file_size(path_from_utf8(in_root("file.txt"))), 4u);
    }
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
