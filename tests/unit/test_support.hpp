// Helpers shared by the unit tests: the test program's folder, environment
// settings the fake client libraries read, and their call logs.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostkit/paths.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace test_support {

// The program folder, as the program itself works it out.
inline std::filesystem::path program_folder() {
    return std::filesystem::path(hostkit::paths::app_path());
}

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
        set_environment("FAKE_NVDA_LOG", log_.string());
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
