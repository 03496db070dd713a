// The fake reader servers (tests/fixtures/fake_reader_servers) as the tests
// under Wine drive them: registered in the test's Wine prefix, steered per
// test through their environment variables, their call logs read back; and
// the readers' windows, made by the test itself.
#pragma once

#include <windows.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.hpp"

namespace reader_test {

// Loads the server DLL beside the test program and registers its classes,
// once per process.
inline void register_server(const std::string& dll_name) {
    static std::set<std::string> registered;
    if (registered.contains(dll_name)) return;
    const std::filesystem::path dll = test_support::program_folder() / dll_name;
    HMODULE loaded = ::LoadLibraryW(dll.c_str());
    if (loaded == nullptr) throw std::runtime_error("cannot load " + dll_name);
    using Register = HRESULT(STDAPICALLTYPE*)();
    auto register_classes = reinterpret_cast<Register>(
        reinterpret_cast<void*>(::GetProcAddress(loaded, "DllRegisterServer")));
    if (register_classes == nullptr || FAILED(register_classes()))
        throw std::runtime_error("cannot register " + dll_name);
    registered.insert(dll_name);
}

// One fake server for one test: registered, with a fresh call log, and its
// settings <prefix>_<name> cleared again when the test ends.
class FakeServer {
  public:
    FakeServer(std::string prefix, const std::string& dll_name)
        : prefix_(std::move(prefix)),
          log_(test_support::program_folder() / (prefix_ + "_calls.log")) {
        register_server(dll_name);
        std::filesystem::remove(log_);
        test_support::set_environment(prefix_ + "_LOG", log_.string());
    }
    ~FakeServer() {
        test_support::set_environment(prefix_ + "_LOG", "");
        for (const auto& name : settings_) test_support::set_environment(name, "");
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    void set(const std::string& setting, const std::string& value) {
        const std::string name = prefix_ + "_" + setting;
        settings_.insert(name);
        test_support::set_environment(name, value);
    }
    std::vector<std::string> calls() const { return test_support::read_lines(log_); }
    void forget_calls() { std::filesystem::remove(log_); }

  private:
    std::string prefix_;
    std::filesystem::path log_;
    std::set<std::string> settings_;
};

// The value of an environment variable, empty when it is unset.
inline std::string environment(const std::string& name) {
    char buffer[4096];
    const DWORD length = ::GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

inline std::wstring wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// A top-level window of class `window_class` titled `title`, owned by the
// test's thread while the object lives.
class ReaderWindow {
  public:
    ReaderWindow(const std::string& window_class, const std::string& title) {
        const std::wstring class_name = wide(window_class);
        WNDCLASSW description{};
        description.lpfnWndProc = ::DefWindowProcW;
        description.hInstance = ::GetModuleHandleW(nullptr);
        description.lpszClassName = class_name.c_str();
        ::RegisterClassW(&description);
        window_ = ::CreateWindowExW(0, class_name.c_str(), wide(title).c_str(), WS_OVERLAPPED, 0, 0,
                                    100, 100, nullptr, nullptr, description.hInstance, nullptr);
        if (window_ == nullptr)
            throw std::runtime_error("cannot create the window " + window_class +
                                     " (is there an X display?)");
    }
    ~ReaderWindow() { ::DestroyWindow(window_); }
    ReaderWindow(const ReaderWindow&) = delete;
    ReaderWindow& operator=(const ReaderWindow&) = delete;

  private:
    HWND window_ = nullptr;
};

inline constexpr const char* kJawsWindowClass = "JFWUI2";
inline constexpr const char* kJawsWindowTitle = "JAWS";
inline constexpr const char* kWindowEyesWindowClass = "GWMExternalControl";
inline constexpr const char* kWindowEyesWindowTitle = "External Control";

// The three fakes, with nothing failing.
struct ReaderServers {
    FakeServer sapi{"FAKE_SAPI", "fake_sapi.dll"};
    FakeServer jaws{"FAKE_JAWS", "fake_jaws.dll"};
    FakeServer window_eyes{"FAKE_WE", "fake_window_eyes.dll"};
};

}  // namespace reader_test
