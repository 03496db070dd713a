// Folders named in other scripts than ASCII, made through the UTF-16 file API
// and named back in UTF-8 literals: the program must reach and report them
// exactly (Windows only).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dll_directory.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/utf8_path.hpp"
#include "test_support.hpp"

namespace {

using test_support::text_of;

// One folder name in both encodings, each written out by hand.
struct FolderName {
    std::string utf8;
    std::wstring utf16;
};

const std::vector<FolderName>& folder_names() {
    static const std::vector<FolderName> names = {
        {text_of(u8"Zoë Müller"), L"Zo\u00EB M\u00FCller"},
        {text_of(u8"Юрий"), L"\u042E\u0440\u0438\u0439"},
        {text_of(u8"用户"), L"\u7528\u6237"},
        // U+1D11E, a surrogate pair in UTF-16.
        {text_of(u8"𝄞"), L"\xD834\xDD1E"},
    };
    return names;
}

std::wstring wide_program_folder() {
    std::wstring folder = L"Z:";
    for (const char c : std::string(PH_TEST_PROGRAM_FOLDER)) folder += c == '/' ? L'\\' : c;
    return folder;
}

const std::wstring kFakeLibrary = L"\\vox_relay\\lib\\nvdaControllerClient64.dll";

void remove_folder(const std::wstring& folder) {
    std::error_code ignored;  // a library still loaded cannot be removed
    std::filesystem::remove_all(std::filesystem::path(folder), ignored);
}

// A folder of the test's own below the program folder, made anew.
std::wstring fresh_folder(const std::wstring& name) {
    const std::wstring folder = wide_program_folder() + L"\\" + name;
    remove_folder(folder);
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    return folder;
}

std::wstring make_folder(const std::wstring& parent, const std::wstring& name) {
    const std::wstring folder = parent + L"\\" + name;
    EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr)) << ::GetLastError();
    return folder;
}

void copy_file(const std::wstring& from, const std::wstring& to) {
    ASSERT_TRUE(::CopyFileW(from.c_str(), to.c_str(), FALSE)) << ::GetLastError();
}

TEST(FolderNames, Utf8PathsReachFoldersMadeInUtf16) {
    const std::wstring root = fresh_folder(L"utf8_paths");
    const std::string root_text = test_support::in_program_folder({"utf8_paths"});
    for (const auto& name : folder_names()) {
        SCOPED_TRACE(name.utf8);
        const std::wstring folder = make_folder(root, name.utf16);
        const std::string folder_text = root_text + "\\" + name.utf8;

        EXPECT_TRUE(std::filesystem::is_directory(platform::path_from_utf8(folder_text)));
        EXPECT_EQ(platform::path_from_utf8(folder_text).native(), folder);
        EXPECT_EQ(platform::utf8_of(std::filesystem::path(folder)), folder_text);

        copy_file(wide_program_folder() + kFakeLibrary, folder + L"\\client.dll");
        const auto library = platform::open_library(folder_text + "\\client.dll");
        EXPECT_NE(platform::find_export(library, "nvdaController_cancelSpeech"), nullptr);

        platform::set_dll_directory(folder_text);
        wchar_t set[MAX_PATH] = {};
        ASSERT_GT(::GetDllDirectoryW(MAX_PATH, set), 0u);
        EXPECT_EQ(std::wstring(set), folder);
    }
    ::SetDllDirectoryW(nullptr);
    std::vector<std::string> listed;
    for (const auto& entry :
         std::filesystem::directory_iterator(platform::path_from_utf8(root_text)))
        listed.push_back(platform::utf8_of(entry.path().filename()));
    for (const auto& name : folder_names())
        EXPECT_NE(std::find(listed.begin(), listed.end(), name.utf8), listed.end()) << name.utf8;
}

// Runs `program` and returns its standard output, without carriage returns.
std::string output_of(const std::wstring& program) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    EXPECT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
    ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    std::wstring command_line = L"\"" + program + L"\"";
    const BOOL started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr,
                                          TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(write_end);
    std::string output;
    if (!started) {
        ADD_FAILURE() << "cannot start the probe: error " << ::GetLastError();
    } else {
        char buffer[4096];
        DWORD count = 0;
        while (::ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0)
            output.append(buffer, count);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(read_end);
    std::erase(output, '\r');
    return output;
}

// Runs the probe from `app`, the folder "app" in the folder `name` of the
// test's folder "program_folders", with the client library and without it.
void expect_probe_finds_its_files(const std::wstring& app, const std::string& name) {
    make_folder(make_folder(app, L"vox_relay"), L"lib");
    copy_file(wide_program_folder() + L"\\program_folder_probe.exe",
              app + L"\\program_folder_probe.exe");
    copy_file(wide_program_folder() + kFakeLibrary, app + kFakeLibrary);

    const std::string app_text = test_support::in_program_folder({"program_folders", name, "app"});
    const std::string library_text = app_text + "\\vox_relay\\lib\\nvdaControllerClient64.dll";
    EXPECT_EQ(output_of(app + L"\\program_folder_probe.exe"),
              "app_path " + app_text + "\n" +                     //
                  "client_library_path " + library_text + "\n" +  //
                  "datafile " + library_text + "\n" +             //
                  "loaded " + library_text + "\n");

    ASSERT_TRUE(::DeleteFileW((app + kFakeLibrary).c_str()));
    const std::string without = output_of(app + L"\\program_folder_probe.exe");
    EXPECT_NE(without.find("load_error cannot load library '" + library_text + "': "),
              std::string::npos)
        << without;
}

TEST(FolderNames, ProgramFolderAndClientLibraryInAnyScript) {
    const std::wstring root = fresh_folder(L"program_folders");
    for (const auto& name : folder_names()) {
        SCOPED_TRACE(name.utf8);
        expect_probe_finds_its_files(make_folder(make_folder(root, name.utf16), L"app"), name.utf8);
    }
    remove_folder(root);
}

// NTFS allows a lone surrogate in a name (U+D800 here, ED A0 80 in the
// program's WTF-8 text); the probe reports its files in such a folder
// byte for byte. Wine maps each name to UTF-8 for its Unix file name and
// refuses one that has none, so there the test is skipped.
TEST(FolderNames, ProgramFolderWithALoneSurrogate) {
    const std::wstring root = fresh_folder(L"program_folders");
    const std::wstring folder = root + L"\\a\xD800z";
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        remove_folder(root);
        GTEST_SKIP() << "this system cannot make a folder whose name holds a lone surrogate "
                        "(error "
                     << error << ")";
    }
    expect_probe_finds_its_files(make_folder(folder, L"app"), "a\xED\xA0\x80z");
    remove_folder(root);
}

}  // namespace
