// The fake automation server as the tests under Wine drive it: registered in
// the test's Wine prefix once, steered per test through its environment
// variables, its call log read back, and its live objects counted.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace com_test {

inline std::filesystem::path program_folder() {
    wchar_t path[MAX_PATH];
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::filesystem::path(path).parent_path();
}

inline void set_environment(const wchar_t* name, const std::wstring& value) {
    ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// Loads the server DLL beside the test program and registers its classes.
inline HMODULE register_fake_server() {
    static HMODULE module = [] {
        const std::filesystem::path dll = program_folder() / "fake_automation.dll";
        HMODULE loaded = ::LoadLibraryW(dll.c_str());
        if (loaded == nullptr) throw std::runtime_error("cannot load fake_automation.dll");
        using Register = HRESULT(STDAPICALLTYPE*)();
        auto registered = reinterpret_cast<Register>(
            reinterpret_cast<void*>(::GetProcAddress(loaded, "DllRegisterServer")));
        if (registered == nullptr || FAILED(registered()))
            throw std::runtime_error("cannot register the fake automation server");
        return loaded;
    }();
    return module;
}

// One test's view of the server: a fresh call log and no failures, reset
// again when the test ends.
class FakeServer {
  public:
    explicit FakeServer(const std::string& log_name = "fake_automation_calls.log")
        : log_(program_folder() / log_name) {
        register_fake_server();
        std::filesystem::remove(log_);
        reset();
        set_environment(L"FAKE_AUTOMATION_LOG", log_.wstring());
    }
    ~FakeServer() {
        reset();
        set_environment(L"FAKE_AUTOMATION_LOG", L"");
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Objects made from now on log nothing.
    void stop_logging() { set_environment(L"FAKE_AUTOMATION_LOG", L""); }
    void refuse_creation(const std::wstring& hresult) {
        set_environment(L"FAKE_AUTOMATION_REFUSE", hresult);
    }
    void fail_type_info(const std::wstring& hresult) {
        set_environment(L"FAKE_AUTOMATION_FAIL_TYPEINFO", hresult);
    }
    void fail_containing_library(const std::wstring& hresult) {
        set_environment(L"FAKE_AUTOMATION_FAIL_CONTAINING", hresult);
    }
    void fail_method(const std::wstring& method, const std::wstring& hresult) {
        set_environment(L"FAKE_AUTOMATION_FAIL_METHOD", method + L"=" + hresult);
    }

    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The calls whose line starts with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const auto& line : calls())
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    static long live_objects() {
        using Count = long (*)();
        auto count = reinterpret_cast<Count>(reinterpret_cast<void*>(
            ::GetProcAddress(register_fake_server(), "fake_automation_live_objects")));
        return count != nullptr ? count() : -1;
    }

  private:
    static void reset() {
        set_environment(L"FAKE_AUTOMATION_REFUSE", L"");
        set_environment(L"FAKE_AUTOMATION_FAIL_TYPEINFO", L"");
        set_environment(L"FAKE_AUTOMATION_FAIL_CONTAINING", L"");
        set_environment(L"FAKE_AUTOMATION_FAIL_METHOD", L"");
    }

    std::filesystem::path log_;
};

// A folder of its own under the program folder, removed when the test ends.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_(program_folder() / ("scratch-" + name)) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace com_test
