/*
 * Tests the relay's data-file listing and its DLL filter. On Windows the listing has one entry:
 * its destination folder is vox_relay\lib, its files include both NVDA client libraries, and it
 * holds nothing that fails is_dll_name. On other systems the listing is empty. dll_files_in
 * returns full UTF-8 paths, in the directory listing's own order, for the entries whose names end
 * in .dll in any letter case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/os_name.hpp"
#include "platform/utf8_path.hpp"
#include "test_support.hpp"
#include "vox_relay/find_datafiles.hpp"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(FindDatafiles, NamesTheClientLibrariesOnWindowsOnly) {
    const auto found = vox_relay::find_datafiles();
    if (platform::os_name() != "Windows") {
        EXPECT_TRUE(found.empty());
        return;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].first, "vox_relay\\lib");
    const auto& files = found[0].second;
    // Each client library must appear as its full path in the program folder; the list may hold
    // other DLLs too.
    for (const char* name : {"nvdaControllerClient32.dll", "nvdaControllerClient64.dll"}) {
        const std::string path = test_support::in_program_folder({"vox_relay", "lib", name});
        EXPECT_NE(std::find(files.begin(), files.end(), path), files.end()) << path;
    }
    for (const auto& file : files) EXPECT_TRUE(vox_relay::is_dll_name(file)) << file;
}

// "*.dll" as Windows matches it: the extension in any case, and nothing
// after it.
TEST(FindDatafiles, DllFilesInAFolderWhateverTheCaseInListingOrder) {
    const fs::path folder = test_support::program_folder() / "datafiles_scratch";
    fs::remove_all(folder);
    // A folder whose name matches the pattern but which the expected lists leave out, so
    // dll_files_in must return regular files only.
    fs::create_directories(folder / "folder.dll");
    const Names matching = {"NVDA.DLL", "x.Dll", "lower.dll", "two.dots.dll", ".dll"};
    const Names others = {"x.dll.bak", "xdll", "x.dl", "dll", "x.dlll", "x_dll"};
    for (const Names* names : {&matching, &others})
        for (const std::string& name : *names) std::ofstream(folder / name) << "not a library";

    const Names found = vox_relay::dll_files_in(folder);
    // The folder listing's own order, not sorted.
    Names listed;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(matching.begin(), matching.end(), name) != matching.end())
            listed.push_back(platform::utf8_of(folder / name));
    }
    // The two checks together: the order must follow the listing exactly, and the sorted lists
    // show that no name is lost or added.
    EXPECT_EQ(found, listed);
    Names sorted = found, expected;
    for (const std::string& name : matching) expected.push_back(platform::utf8_of(folder / name));
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);

    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_EQ(vox_relay::dll_files_in(folder / "missing"), Names{});
    fs::remove_all(folder);
}

}  // namespace
