// Paths whose UTF-16 holds a lone surrogate, as NTFS allows: the program keeps
// them exact in their UTF-8 (WTF-8) text, reaches no other file in their
// place, and shows them as U+FFFD in its messages. Each expectation is
// written out by hand: the lone surrogate U+D800 is ED A0 80 in WTF-8,
// U+DBFF ED AF BF, U+DC00 ED B0 80, and U+FFFD is EF BF BD in UTF-8.
// Windows only; Wine itself cannot name a file so (its file names are UTF-8),
// so what needs such a file on disk is tested in windows_folder_names_test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "nativegate/nativegate.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/standard_error.hpp"
#include "platform/utf8_path.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace paths = hostkit::paths;
using platform::path_from_utf8;
using platform::utf8_of;

constexpr bool k64Bit = sizeof(void*) == 8;

// Sets a variable of the process environment, in UTF-16, for the life of the
// object, and puts back what was there before.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : name_(name) {
        wchar_t old[2048];
        const DWORD length = ::GetEnvironmentVariableW(name, old, 2048);
        if (length > 0 && length < 2048) old_.emplace(old, length);
        ::SetEnvironmentVariableW(name, value.c_str());
    }
    ~ScopedEnvironment() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

std::wstring wide_environment(const wchar_t* name) {
    wchar_t value[2048] = {};
    EXPECT_GT(::GetEnvironmentVariableW(name, value, 2048), 0u);
    return value;
}

// The prefix's own folders are ASCII.
std::string environment(const wchar_t* name) {
    const std::wstring wide = wide_environment(name);
    std::string ascii;
    for (const wchar_t c : wide) {
        EXPECT_LT(c, 0x80) << "a folder of the prefix in ASCII";
        ascii += static_cast<char>(c);
    }
    return ascii;
}

TEST(Wtf8Paths, PathTextIsExactBothWays) {
    const struct {
        std::string text;
        std::wstring wide;
    } cases[] = {
        {"C:\\a\xED\xA0\x80z\\b\xED\xB0\x80", L"C:\\a\xD800z\\b\xDC00"},
        // A pair is one character in four bytes; a high surrogate after it stands alone.
        {"C:\\\xF0\x9D\x84\x9E\xED\xA0\xB4\\x.dll", L"C:\\\xD834\xDD1E\xD834\\x.dll"},
        {"C:\\Zo\xC3\xAB\\\xED\xAF\xBF", L"C:\\Zo\u00EB\\\xDBFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_from_utf8(c.text).native(), c.wide) << c.text;
        EXPECT_EQ(utf8_of(fs::path(c.wide)), c.text) << c.text;
    }
    // Bytes that are no WTF-8 still become U+FFFD, one each.
    EXPECT_EQ(path_from_utf8("C:\\a\xFF").native(), L"C:\\a\uFFFD");
    EXPECT_EQ(path_from_utf8("C:\\\xED\xA0\x80\xED\xB0\x80").native(),
              L"C:\\\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(Wtf8Paths, FindLibraryPathKeepsTheFolderExact) {
    EXPECT_EQ(nativegate::find_library_path("client", "C:\\x86\xED\xA0\x80", "C:\\x64\xED\xB0\x80"),
              k64Bit ? "C:\\x64\xED\xB0\x80\\client.dll" : "C:\\x86\xED\xA0\x80\\client.dll");
    // Dot-dot segments resolved around the surrogates.
    const std::string folder = "C:\\l\xED\xA0\x80\\..\\r\xED\xBF\xBF";
    EXPECT_EQ(nativegate::find_library_path("client", folder, folder),
              "C:\\r\xED\xBF\xBF\\client.dll");
    // A relative folder, against the current folder (the program folder).
    ASSERT_EQ(fs::current_path(), test_support::program_folder());
    EXPECT_EQ(nativegate::find_library_path("c\xED\xB0\x80", "rel\xED\xA0\x80", "rel\xED\xA0\x80"),
              test_support::in_program_folder({"rel\xED\xA0\x80", "c\xED\xB0\x80.dll"}));
}

TEST(Wtf8Paths, UserFoldersKeepTheHomeFolderExact) {
    // The home folder (%USERPROFILE%) serves the branches of macOS and Linux.
    const ScopedEnvironment profile(L"USERPROFILE", L"C:\\users\\u\xDBFF");
    EXPECT_EQ(paths::documents_path_on("Linux"), "C:\\users\\u\xED\xAF\xBF");
    EXPECT_EQ(paths::app_data_path_on("Linux", "My App"), "C:\\users\\u\xED\xAF\xBF\\.My_App");
    EXPECT_EQ(paths::app_data_path_on("Darwin", "My App"),
              "C:\\users\\u\xED\xAF\xBF\\Library\\Application Support\\My App");
    // The Windows branch joins the shell's folder with the name as it is.
    EXPECT_EQ(paths::app_data_path_on("Windows", "n\xED\xA0\x80"),
              environment(L"APPDATA") + "\\n\xED\xA0\x80");
}

TEST(Wtf8Paths, PrepareAppDataPathCreatesNoFolderOfAnotherName) {
    const std::string name = "pointer_herald n\xED\xA0\x80";
    const fs::path appdata(wide_environment(L"APPDATA"));
    const std::wstring wanted = L"pointer_herald n\xD800";
    try {
        // Windows makes the folder of exactly that name.
        EXPECT_EQ(paths::prepare_app_data_path(name), environment(L"APPDATA") + "\\" + name);
        EXPECT_TRUE(fs::is_directory(appdata / wanted));
        fs::remove(appdata / wanted);
    } catch (const errors::OSError& error) {
        // Wine refuses the name; then nothing is made.
        EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
    for (const auto& entry : fs::directory_iterator(appdata))
        EXPECT_FALSE(entry.path().filename().native().starts_with(L"pointer_herald n"))
            << utf8_of(entry.path());
}

TEST(Wtf8Paths, ALibraryPathReachesOnlyTheFileItNames) {
    // The same folder name with U+FFFD in place of the surrogate: one for the
    // surrogate, as it is shown, and one for each of its three bytes.
    const fs::path root = test_support::program_folder() / "wtf8_paths";
    std::error_code ignored;
    fs::remove_all(root, ignored);
    const fs::path library =
        test_support::program_folder() / "vox_relay" / "lib" / "nvdaControllerClient64.dll";
    for (const wchar_t* stand_in : {L"lone\uFFFD", L"lone\uFFFD\uFFFD\uFFFD"}) {
        fs::create_directories(root / stand_in);
        fs::copy_file(library, root / stand_in / "client.dll");
        EXPECT_NE(platform::open_library(utf8_of(root / stand_in / "client.dll")), nullptr);
    }
    const std::string wanted =
        test_support::in_program_folder({"wtf8_paths"}) + "\\lone\xED\xA0\x80\\client.dll";
    try {
        platform::open_library(wanted);
        ADD_FAILURE() << "a library loaded from a folder that does not exist";
    } catch (const errors::OSError& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("cannot load library '" + wanted + "': "))
            << error.what();
    }
}

// Standard error sent to a file for the life of the object.
class StandardErrorInFile {
  public:
    explicit StandardErrorInFile(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_fd_ = ::_dup(_fileno(stderr));
        saved_handle_ = ::GetStdHandle(STD_ERROR_HANDLE);
        const int fd = ::_wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        ::_dup2(fd, _fileno(stderr));
        ::_close(fd);
        ::SetStdHandle(STD_ERROR_HANDLE,
                       reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stderr))));
    }
    ~StandardErrorInFile() {
        std::fflush(stderr);
        ::_dup2(saved_fd_, _fileno(stderr));
        ::_close(saved_fd_);
        ::SetStdHandle(STD_ERROR_HANDLE, saved_handle_);
    }

  private:
    fs::path file_;
    int saved_fd_ = -1;
    HANDLE saved_handle_ = nullptr;
};

TEST(Wtf8Paths, StandardErrorShowsALoneSurrogateAsOneReplacementCharacter) {
    const fs::path file = test_support::program_folder() / "wtf8_standard_error.txt";
    {
        const StandardErrorInFile redirected(file);
        platform::write_standard_error("cannot load library 'C:\\a\xED\xA0\x80z\\x.dll': gone\n");
        platform::write_standard_error("and Zo\xC3\xAB \xED\xB0\x80\xED\xA0\x80.\n");
    }
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(written,
              "cannot load library 'C:\\a\xEF\xBF\xBDz\\x.dll': gone\n"
              "and Zo\xC3\xAB \xEF\xBF\xBD\xEF\xBF\xBD.\n");
}

}  // namespace
