// Helpers shared by the unit tests: the test program's folder, environment
// settings the fake client libraries read, and their call logs.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace test_support {

// UTF-8 text from a u8"" literal.
inline std::string text_of(std::u8string_view text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The separator of the paths the program reports.
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

// The program folder (the folder of the test programs) as the build names it
// (PH_TEST_PROGRAM_FOLDER), spelled as the program must report it: the Windows
// test programs run under Wine, where the Unix path /a/b is the drive path Z:\a\b.
inline std::string program_folder_text() {
    const std::string folder = PH_TEST_PROGRAM_FOLDER;
#ifdef _WIN32
    std::string drive_path = "Z:";
    for (const char c : folder) drive_path += c == '/' ? '\\' : c;
    return drive_path;
#else
    return folder;
#endif
}

// The text of the path `parts` inside the program folder.
inline std::string in_program_folder(std::initializer_list<std::string_view> parts) {
    std::string path = program_folder_text();
    for (const auto part : parts) (path += kSeparator) += part;
    return path;
}

// The path that the UTF-8 text `text` names, for the tests' own file
// operations; made by the standard library, not by the program's conversion.
inline std::filesystem::path path_of(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::filesystem::path program_folder() { return path_of(program_folder_text()); }

// Sets a variable of the process environment as every module of the process
// sees it (on Windows the C runtimes of the exe and a DLL are separate).
inline void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
    ::SetEnvironmentVariableA(name.c_str(), value.c_str());
#else
    ::setenv(name.c_str(), value.c_str(), 1);
#endif
}

inline void unset_environment(const std::string& name) {
#ifdef _WIN32
    ::SetEnvironmentVariableA(name.c_str(), nullptr);
#else
    ::unsetenv(name.c_str());
#endif
}

// Makes `folder` (created when missing) the current folder for the life of
// the object.
class CurrentFolder {
  public:
    explicit CurrentFolder(const std::filesystem::path& folder)
        : saved_(std::filesystem::current_path()) {
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~CurrentFolder() { std::filesystem::current_path(saved_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

  private:
    std::filesystem::path saved_;
};

inline std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Points the fake NVDA library at a fresh call log, and sets its results.
class FakeNvda {
  public:
    explicit FakeNvda(const std::string& log_name = "fake_nvda_calls.log")
        : log_(program_folder() / log_name) {
        std::filesystem::remove(log_);
        set_environment("FAKE_NVDA_LOG", in_program_folder({log_name}));
        running(0);
        set_environment("FAKE_NVDA_RESULT", "0");
    }
    ~FakeNvda() {
        set_environment("FAKE_NVDA_LOG", "");
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    void running(int result) { set_environment("FAKE_NVDA_RUNNING", std::to_string(result)); }
    std::vector<std::string> calls() const { return read_lines(log_); }

  private:
    std::filesystem::path log_;
};

}  // namespace test_support
