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

// A line a fake server logged, as UTF-16 again: the servers log the texts
// they receive as UTF-8, which holds any well-formed UTF-16 exactly.
inline std::u16string utf16_of_logged(const std::string& line) {
    if (line.empty()) return {};
    const int length = static_cast<int>(line.size());
    const int size =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), length, nullptr, 0);
    if (size <= 0) throw std::runtime_error("a logged line that is not UTF-8: " + line);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), length, wide.data(), size);
    return {wide.begin(), wide.end()};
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
    // The same calls in the UTF-16 the server received them in.
    std::vector<std::u16string> calls_as_received() const {
        std::vector<std::u16string> lines;
        for (const std::string& line : calls()) lines.push_back(utf16_of_logged(line));
        return lines;
    }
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

// A text as a caller hands it over, and the UTF-16 a reader that takes
// Unicode must receive for it.
struct TextAsReceived {
    std::string text;
    std::u16string received;
};

// Texts beyond ASCII, and texts that are not valid UTF-8: each byte that is
// not part of a well-formed sequence reaches the reader as one U+FFFD, and
// nothing else changes.
inline const TextAsReceived kTextsAsReceived[] = {
    {"h\xC3\xA9llo \xE2\x9C\x93 \xF0\x9F\x94\x8A", u"h\u00E9llo \u2713 \xD83D\xDD0A"},
    {"1\xFF, 2", u"1\uFFFD, 2"},
    // A three-byte sequence cut short before a comma.
    {"1\xE4\xB8, 2", u"1\uFFFD\uFFFD, 2"},
    // U+D800 encoded: a surrogate is no character.
    {"\xED\xA0\x80, 2", u"\uFFFD\uFFFD\uFFFD, 2"},
    // A four-byte sequence cut short at the end.
    {"1, \xF0\x9F\x98", u"1, \uFFFD\uFFFD\uFFFD"},
    // An overlong form of "/".
    {"1\xC0\xAF"
     "2",
     u"1\uFFFD\uFFFD2"},
};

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
