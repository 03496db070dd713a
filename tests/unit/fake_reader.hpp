// Drives the fake screen-reader client libraries of tests/fixtures/fake_readers:
// a fresh call log per test, the results each fake returns, and back-end
// classes that load a fake under another file name.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "test_support.hpp"
#include "vox_relay/outputs/base.hpp"

namespace test_support {

// The fake whose variables are <prefix>_LOG and <prefix>_<setting>, for
// example FAKE_PCTK_LOG and FAKE_PCTK_STATUS. Settings it has not been given
// read as 0.
class FakeReader {
  public:
    explicit FakeReader(std::string prefix)
        : prefix_(std::move(prefix)), log_(program_folder() / (prefix_ + "_calls.log")) {
        std::filesystem::remove(log_);
        set_environment(prefix_ + "_LOG", log_.string());
    }
    ~FakeReader() {
        set_environment(prefix_ + "_LOG", "");
        for (const auto& name : settings_) set_environment(name, "");
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    FakeReader(const FakeReader&) = delete;
    FakeReader& operator=(const FakeReader&) = delete;

    void set(const std::string& setting, int value) {
        const std::string name = prefix_ + "_" + setting;
        settings_.insert(name);
        set_environment(name, std::to_string(value));
    }
    std::vector<std::string> calls() const { return read_lines(log_); }
    void forget_calls() { std::filesystem::remove(log_); }

  private:
    std::string prefix_;
    std::filesystem::path log_;
    std::set<std::string> settings_;
};

// Backend with both of its client-library file names replaced by `File`, so
// that a 64-bit test process can load a library that the class names for
// 32-bit processes only, or a fake that lacks exports.
template <typename Backend, const char* File>
class LoadedFrom : public Backend {
  public:
    LoadedFrom() : Backend(class_settings()) {}
    static const vox_relay::outputs::Settings& class_settings() {
        static const auto settings = [] {
            auto s = Backend::class_settings();
            s.lib32 = s.lib64 = File;
            return s;
        }();
        return settings;
    }
    const vox_relay::outputs::Settings& settings() const override { return class_settings(); }
};

}  // namespace test_support
