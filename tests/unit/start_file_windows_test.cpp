// start_file on Windows: the shell's default action for a file type that the
// test registers in its Wine prefix, opened by a small recorder program.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "errors/error_kinds.hpp"
#include "hostkit/paths.hpp"
#include "platform/utf8_path.hpp"
#include "test_support.hpp"
#include "unicode/utf_conversion.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::path_from_utf8;
using platform::utf8_of;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void set_default_value(const std::wstring& key, const std::wstring& value) {
    // Wine reads file types from the machine's classes, not the user's.
    HKEY handle = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, (L"Software\\Classes\\" + key).c_str(), 0,
                                nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        ::RegSetValueExW(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
        ERROR_SUCCESS);
    ::RegCloseKey(handle);
}

class StartFileOnWindows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const fs::path recorder = test_support::program_folder() / "file_recorder.exe";
        set_default_value(L".phrecord", L"pointer_herald.record");
        set_default_value(L"pointer_herald.record\\shell\\open\\command",
                          L"\"" + recorder.wstring() + L"\" \"%1\"");
    }
    void SetUp() override {
        work_ = test_support::program_folder() / "start_file_scratch";
        fs::remove_all(work_);
        fs::create_directories(work_);
        log_ = work_ / "recorder.log";
        release_ = work_ / "release";
        ::SetEnvironmentVariableW(L"FILE_RECORDER_LOG", log_.c_str());
        ::SetEnvironmentVariableW(L"FILE_RECORDER_RELEASE", release_.c_str());
    }
    void TearDown() override {
        std::ofstream(release_).put('\n');
        ::SetEnvironmentVariableW(L"FILE_RECORDER_LOG", nullptr);
        ::SetEnvironmentVariableW(L"FILE_RECORDER_RELEASE", nullptr);
        std::error_code ignored;
        fs::remove_all(work_, ignored);
    }

    // A file of the registered type, named in UTF-8.
    std::string document(const std::string& name) {
        const std::string path = utf8_of(work_) + "\\" + name;
        std::ofstream(path_from_utf8(path)) << "document";
        return path;
    }

    // The arguments the recorder was started with; how it was asked to show
    // its window goes to `shown_`. The recorder renames its record into place
    // whole, but the rename keeps a handle on it a moment longer, with delete
    // access, which an ifstream does not share: the record is taken once it
    // opens.
    std::vector<std::string> recorded() {
        std::vector<std::string> lines;
        EXPECT_TRUE(eventually([&] { return read_record(lines); }))
            << "no record from the recorder";
        fs::remove(log_);
        if (lines.empty()) return lines;
        shown_ = lines.front();
        lines.erase(lines.begin());
        return lines;
    }

    bool read_record(std::vector<std::string>& lines) const {
        std::ifstream in(log_);
        if (!in.is_open()) return false;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return true;
    }

    fs::path work_, log_, release_;
    std::string shown_;
};

TEST_F(StartFileOnWindows, OpensTheFileWithItsApplicationAndReturnsOnceStarted) {
    const std::string path = document("report.phrecord");
    hostkit::paths::start_file(path);
    // start_file has returned; the recorder is still waiting for its release.
    EXPECT_EQ(recorded(), std::vector<std::string>{path});
    // Its window shown normally, as a double-click in the file manager opens it.
    EXPECT_EQ(shown_, "show " + std::to_string(SW_SHOWNORMAL));
}

TEST_F(StartFileOnWindows, NamesInAnyScriptWithSpacesAndSemicolonsArriveWhole) {
    std::ofstream(release_).put('\n');
    for (const std::string name :
         {"My report; final.phrecord", "it's (1).phrecord",
          "Zo\xC3\xAB \xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x81.phrecord"}) {
        const std::string path = document(name);
        hostkit::paths::start_file(path);
        EXPECT_EQ(recorded(), std::vector<std::string>{path});
    }
}

TEST_F(StartFileOnWindows, AMissingFileOrOneWithoutApplicationIsAnOSError) {
    EXPECT_THROW(hostkit::paths::start_file(utf8_of(work_) + "\\missing.phrecord"),
                 errors::OSError);
    EXPECT_THROW(hostkit::paths::start_file(document("plain.phnothing")), errors::OSError);
    EXPECT_FALSE(fs::exists(log_));
}

}  // namespace
