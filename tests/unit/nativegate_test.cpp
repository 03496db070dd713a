// The native-library loader: its table, its paths, and loading by base name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "errors/error_kinds.hpp"
#include "nativegate/nativegate.hpp"
#include "platform/utf8_path.hpp"
#include "test_support.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

namespace fs = std::filesystem;
using nativegate::CallingConvention;
using nativegate::LibraryLoadError;
using platform::path_from_utf8;
using platform::utf8_of;
using test_support::CurrentFolder;

// True when pointers are 8 bytes; the expected paths below then use the x64 folder, and the x86
// folder otherwise.
constexpr bool k64Bit = sizeof(void*) == 8;

// The probe library's file, and the calling convention this system's
// libraries are loaded in: Windows' standard one there, C on Linux and macOS.
#ifdef _WIN32
const char* const kProbeFile = "native_probe.dll";
const CallingConvention kSystemConvention = CallingConvention::Standard;
#else
// On non-Windows builds the probe carries the "lib" prefix and ".so" extension of the Linux row,
// since these builds are expected to resolve as Linux.
const char* const kProbeFile = "libnative_probe.so";
const CallingConvention kSystemConvention = CallingConvention::C;
#endif

// The table is walked in a fixed order (Linux, Darwin, Windows), and the Windows row exists only
// in Windows builds, so other builds see two rows.
TEST(Nativegate, TypesHoldTheRowsInOrder) {
    std::vector<std::string> names;
    // Only the row keys are collected here; each row's contents are checked one by one below.
    for (const auto& [name, type] : nativegate::TYPES()) names.push_back(name);
#ifdef _WIN32
    EXPECT_EQ(names, (std::vector<std::string>{"Linux", "Darwin", "Windows"}));
    const auto& windows = nativegate::library_type("Windows");
    EXPECT_EQ(windows.functype, CallingConvention::Standard);
    EXPECT_EQ(windows.prefix, "");
    EXPECT_EQ(windows.extension, ".dll");
#else
    EXPECT_EQ(names, (std::vector<std::string>{"Linux", "Darwin"}));
#endif
    // Linux and Darwin share the C convention and the "lib" prefix; only their extensions differ.
    const auto& linux_type = nativegate::library_type("Linux");
    EXPECT_EQ(linux_type.functype, CallingConvention::C);
    EXPECT_EQ(linux_type.prefix, "lib");
    EXPECT_EQ(linux_type.extension, ".so");
    const auto& darwin = nativegate::library_type("Darwin");
    EXPECT_EQ(darwin.functype, CallingConvention::C);
    EXPECT_EQ(darwin.prefix, "lib");
    EXPECT_EQ(darwin.extension, ".dylib");
}

// Lookup is an exact, case-sensitive match: "linux" misses the "Linux" row, and the empty name has
// no row either.
TEST(Nativegate, ASystemWithoutARowIsAKeyErrorNamingIt) {
    for (const char* os : {"SunOS", "linux", ""}) {
        try {
            nativegate::library_type(os);
            ADD_FAILURE() << os << " has a row";
        } catch (const errors::KeyError& error) {
            // The KeyError message is the missing name in single quotes, e.g. SunOS gives 'SunOS'
            // and the empty name gives ''.
            EXPECT_EQ(error.what(), "'" + std::string(os) + "'");
        }
    }
#ifndef _WIN32
    // Outside Windows there is no Windows row, so asking for it fails like any unknown system.
    EXPECT_THROW(nativegate::library_type("Windows"), errors::KeyError);
#endif
}

// The running system's extension and convention come from its own row; a non-Windows build is
// expected to resolve to the Linux row, not Darwin.
TEST(Nativegate, ExtensionFunctypeAndMetadataOfTheRunningSystem) {
#ifdef _WIN32
    EXPECT_EQ(nativegate::get_library_extension(), ".dll");
    EXPECT_EQ(nativegate::get_functype(), CallingConvention::Standard);
#else
    EXPECT_EQ(nativegate::get_library_extension(), ".so");
    EXPECT_EQ(nativegate::get_functype(), CallingConvention::C);
#endif
    EXPECT_EQ(nativegate::version, 0.21);
    EXPECT_STREQ(nativegate::documentation,
                 "\nQuickly and easily load shared libraries from various platforms. Also "
                 "includes a nativegate.com module for loading com modules on Windows.\n");
    // LibraryLoadError derives from OSError, so an OSError handler also catches load failures; the
    // load tests below rely on handler order to tell the two apart.
    static_assert(std::is_base_of_v<errors::OSError, LibraryLoadError>);
}

TEST(Nativegate, FindLibraryPathTakesTheCurrentFolderAndTheWordSizesFolder) {
#ifdef _WIN32
    const CurrentFolder work("C:\\work");
    // Each case is name, 32-bit folder, 64-bit folder, expected path. An absolute name such as
    // C:\other\foo wins over both folders, and only ".dll" is added because the Windows row has no
    // prefix.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {"foo", ".", ".", "C:\\work\\foo.dll"},
        {"foo", "x86", "x64", k64Bit ? "C:\\work\\x64\\foo.dll" : "C:\\work\\x86\\foo.dll"},
        {"foo", "C:\\libs", "C:\\libs", "C:\\libs\\foo.dll"},
        {"foo.dll", ".", ".", "C:\\work\\foo.dll.dll"},
        {"foo", "a/../x64/sub", "a/../x64/sub", "C:\\work\\x64\\sub\\foo.dll"},
        {"C:\\other\\foo", "x86", "x64", "C:\\other\\foo.dll"},
        {"Zo\xC3\xAB", "\xE6\x96\x87", "\xE6\x96\x87", "C:\\work\\\xE6\x96\x87\\Zo\xC3\xAB.dll"},
    };
#else
    // Relative folders resolve against this folder, made current, so the expected paths are built
    // from its text u.
    const fs::path folder = test_support::program_folder() / "find_library_path" / "u";
    const CurrentFolder work(folder);
    const std::string u = folder.string();
    // The prefix and extension are always added, even to "foo.so" (giving libfoo.so.so). An
    // absolute folder ignores the current one, and "a/../b/./c" collapses to u + "/b/c/libfoo.so".
    // An empty folder counts as the current folder.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {"foo", ".", ".", u + "/libfoo.so"},
        {"foo", "x86", "x64", u + (k64Bit ? "/x64/libfoo.so" : "/x86/libfoo.so")},
        {"foo", "/opt/libs", "/opt/libs", "/opt/libs/libfoo.so"},
        {"foo.so", ".", ".", u + "/libfoo.so.so"},
        {"foo", "a/../b/./c", "a/../b/./c", u + "/b/c/libfoo.so"},
        {"foo", "", "", u + "/libfoo.so"},
        {"Zo\xC3\xAB", "\xE6\x96\x87", "\xE6\x96\x87", u + "/\xE6\x96\x87/libZo\xC3\xAB.so"},
    };
#endif
    // The streamed name and 64-bit folder label whichever case fails.
    for (const auto& [name, x86, x64, expected] : cases)
        EXPECT_EQ(nativegate::find_library_path(name, x86, x64), expected) << name << " " << x64;
        // Both folders are the current folder when not given.
#ifdef _WIN32
    EXPECT_EQ(nativegate::find_library_path("foo"), "C:\\work\\foo.dll");
#else
    EXPECT_EQ(nativegate::find_library_path("foo"), u + "/libfoo.so");
#endif
}

TEST(Nativegate, LoadLibraryLoadsFromTheWordSizesFolder) {
    const CurrentFolder bin(test_support::program_folder());
    // The folders resolve against the program folder made current on the line above, the same way
    // find_library_path resolves them.
    const auto library = nativegate::load_library("native_probe", "x86", "x64");
    EXPECT_EQ(library->path(),
              utf8_of(test_support::program_folder() / (k64Bit ? "x64" : "x86") / kProbeFile));
    // The handle reports the convention of the running system's row, and has_export shows the file
    // was really opened.
    EXPECT_EQ(library->convention(), kSystemConvention);
    EXPECT_TRUE(library->has_export("probe_arguments"));
    // Not there: the loader's own OS error, not LibraryLoadError.
    try {
        // Swapping the folders points at the other word size's folder, where the probe file is
        // expected to be absent.
        nativegate::load_library("native_probe", "x64", "x86");
        ADD_FAILURE() << "loaded from the other word size's folder";
    } catch (const LibraryLoadError&) {
        ADD_FAILURE() << "a missing file is the loader's OS error";
    } catch (const errors::OSError& error) {
        // The OS error's message must name the probe file it could not open.
        EXPECT_NE(std::string(error.what()).find(kProbeFile), std::string::npos) << error.what();
    }
    // Without folders: from the current folder.
    const fs::path word_size_folder = test_support::program_folder() / (k64Bit ? "x64" : "x86");
    // With the word-size folder current and no folders given, the library is found directly in it.
    const CurrentFolder in_it(word_size_folder);
    EXPECT_EQ(nativegate::load_library("native_probe")->path(),
              utf8_of(word_size_folder / kProbeFile));
}

// A copy of the probe library that nothing has loaded yet, as the library
// `base`, in a folder of its own; answers the folder.
std::string fresh_copy(const std::string& folder, const std::string& base) {
    // Removing and recreating the folder gives a new file the process has not opened, which the
    // RTLD_NOLOAD test depends on.
    const fs::path target = test_support::program_folder() / folder;
    fs::remove_all(target);
    fs::create_directories(target);
#ifdef _WIN32
    // The file name gets the same prefix and extension that find_library_path adds, so
    // load_library(base, folder, folder) finds it.
    const std::string file = base + ".dll";
#else
    const std::string file = "lib" + base + ".so";
#endif
    // The copy comes from the word-size folder that LoadLibraryLoadsFromTheWordSizesFolder loads
    // from.
    fs::copy_file(test_support::program_folder() / (k64Bit ? "x64" : "x86") / kProbeFile,
                  target / path_from_utf8(file));
    return utf8_of(target);
}

#ifdef _WIN32
// The mode in LoadArguments is handed to the system loader as its flags.
TEST(Nativegate, FurtherArgumentsReachTheLoaderUnchanged) {
    const std::string folder = fresh_copy("as_data", "native_probe");
    // Loaded as a data file, the library shows no exports.
    const auto as_data = nativegate::load_library("native_probe", folder, folder,
                                                  {.mode = LOAD_LIBRARY_AS_DATAFILE});
    // A file loaded as a data file is mapped without being prepared to run, so has_export finds
    // nothing; loaded again without arguments, the same file shows the export.
    EXPECT_FALSE(as_data->has_export("probe_arguments"));
    EXPECT_TRUE(
        nativegate::load_library("native_probe", folder, folder)->has_export("probe_arguments"));
}
#else
TEST(Nativegate, FurtherArgumentsReachTheLoaderUnchanged) {
    // A backslash in the base name shows how the error message escapes names and paths.
    const std::string folder = fresh_copy("no_load", "back\\slash");
    const std::string path = folder + "/libback\\slash.so";
    // With RTLD_NOLOAD, dlopen returns no handle unless the library is already loaded, so this
    // only finds a library an earlier load opened.
    const nativegate::LoadArguments only_if_loaded{.mode = RTLD_NOW | RTLD_NOLOAD};
    // Asked only for a library already loaded, the loader gives none.
    try {
        nativegate::load_library("back\\slash", folder, folder, only_if_loaded);
        ADD_FAILURE() << "a library not loaded yet was found";
    } catch (const LibraryLoadError& error) {
        std::string doubled = path;
        // The message shows the backslash doubled in both name and path, e.g. back\slash appears
        // as 'back\\slash'.
        doubled.replace(doubled.find('\\'), 1, "\\\\");
        EXPECT_EQ(error.what(),
                  "unable to load 'back\\\\slash'. Provided library path: '" + doubled + "'");
    }
    // After a plain load opens the library, the same NOLOAD request succeeds and finds the export.
    const auto loaded = nativegate::load_library("back\\slash", folder, folder);
    EXPECT_EQ(loaded->path(), path);
    EXPECT_TRUE(nativegate::load_library("back\\slash", folder, folder, only_if_loaded)
                    ->has_export("probe_arguments"));
}
#endif

}  // namespace
