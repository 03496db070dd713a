// The COM object loader and the wrapper cache repair over the scripted COM
// runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "errors/error_kinds.hpp"
#include "nativegate/com.hpp"
#include "platform/environment.hpp"
#include "platform/utf8_path.hpp"
#include "scripted_com_runtime.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/com_cache_repair.hpp"

namespace {

namespace fs = std::filesystem;
using nativegate::automation::AutomationClient;
using nativegate::com::ComModule;
using test_support::scripted_com::ScriptedRuntime;

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The client's temporary folder is the "Temp" folder of this test's scratch
// folder. Each creation of "Scripted.First" notes the table of loaded modules
// and whether the cache folder exists as it begins, and then runs
// `at_creation` (when set) with the number of that creation, from 1.
class ComObjectLoaderTest : public ::testing::Test {
  protected:
    struct Creation {
        std::vector<std::string> modules;
        bool cache_exists;
    };

    ComObjectLoaderTest()
        : scratch_(test_support::program_folder() / "scratch-com-loader"),
          client_((fs::remove_all(scratch_), runtime_), scratch_ / "Temp"),
          com_(client_) {
        runtime_.classes["Scripted.First"] = [this] {
            creations_.push_back({client_.loaded_modules().names(), fs::exists(cache())});
            if (at_creation_) at_creation_(creations_.size());
            return runtime_.make();
        };
        runtime_.classes["Scripted.Second"] = [this] { return runtime_.make(); };
    }
    ~ComObjectLoaderTest() override {
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }
    fs::path cache() const { return scratch_ / "Temp" / "nativegate_com_cache"; }
    fs::path wrapper_file() const {
        return cache() / "1" / test_support::scripted_com::kWrapperFile;
    }
    void damage_wrapper() { write_file(wrapper_file(), "garbage"); }

    fs::path scratch_;
    ScriptedRuntime runtime_;
    AutomationClient client_;
    ComModule com_;
    std::vector<Creation> creations_;
    std::function<void(std::size_t)> at_creation_;
};

// Restores an environment variable when the test ends.
class SavedEnvironment {
  public:
    explicit SavedEnvironment(std::string name)
        : name_(std::move(name)), value_(platform::environment_path(name_)) {}
    ~SavedEnvironment() {
        if (value_)
            test_support::set_environment(name_, platform::utf8_of(*value_));
        else
            test_support::unset_environment(name_);
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<fs::path> value_;
};

TEST_F(ComObjectLoaderTest, TriesNamesInOrderUntilOneYieldsAnObject) {
    client_.set_read_only(false);
    EXPECT_TRUE(com_.load_com({"Not.Registered", "Scripted.First", "Scripted.Second"}));
    EXPECT_EQ(runtime_.calls("create"),
              (std::vector<std::string>{"create Not.Registered", "create Scripted.First"}));
    try {
        com_.load_com({});
        FAIL();
    } catch (const errors::ComError& error) {
        EXPECT_STREQ(error.what(), "Unable to load any of the provided com objects.");
        EXPECT_FALSE(error.hresult().has_value());
    }
    EXPECT_THROW(com_.load_com({"Not.Registered"}), errors::ComError);
}

TEST_F(ComObjectLoaderTest, OtherErrorsLeaveAtOnce) {
    client_.set_read_only(false);
    runtime_.fail_type_info = test_support::scripted_com::kNotImplemented;
    EXPECT_THROW(com_.load_com({"Scripted.First", "Scripted.Second"}), errors::TypeError);
    runtime_.fail_type_info.reset();
    damage_wrapper();
    EXPECT_THROW(com_.load_com({"Scripted.First", "Scripted.Second"}),
                 errors::AttributeLookupError);
    EXPECT_EQ(runtime_.calls("create"),
              (std::vector<std::string>{"create Scripted.First", "create Scripted.First"}));
}

TEST_F(ComObjectLoaderTest, ReadOnlyFlagReadAfreshAtEveryCall) {
    EXPECT_TRUE(client_.read_only());
    com_.load_com({"Scripted.First"});
    EXPECT_FALSE(client_.read_only());
    EXPECT_TRUE(fs::is_directory(cache() / "1"));
    // Prepared once: with the folder unmakeable, a later call still works.
    fs::remove_all(scratch_ / "Temp");
    write_file(scratch_ / "Temp", "a file");
    EXPECT_TRUE(com_.load_com({"Scripted.First"}));
    client_.set_read_only(true);
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::OSError);
    EXPECT_EQ(runtime_.calls("create").size(), 2u);
}

TEST_F(ComObjectLoaderTest, ReplacedEntryKeepsTheOriginalCallable) {
    const nativegate::com::LoadCom original = com_.load_com;
    vox_relay::outputs::install_com_cache_repair(com_);
    const auto* repair = com_.load_com.target<vox_relay::outputs::ComCacheRepair>();
    ASSERT_NE(repair, nullptr);
    client_.set_read_only(false);
    EXPECT_TRUE(original({"Scripted.First"}));
    EXPECT_TRUE(repair->load_com({"Scripted.First"}));
}

TEST_F(ComObjectLoaderTest, RepairRemovesOnlyWrapperEntriesAndTheCacheFolder) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    damage_wrapper();
    write_file(cache() / "0" / "old", "an older version's");
    write_file(scratch_ / "Temp" / "other" / "kept", "not the cache");
    auto& table = client_.loaded_modules();
    table.add("automation.nativegate_com_cache.A");
    table.add("automation.nativegate_com_cache.B");
    table.add("automation.nativegate_com_cachelike");
    table.add("automation.other");

    EXPECT_TRUE(com_.load_com({"Scripted.First"}));
    ASSERT_EQ(creations_.size(), 2u);
    // As the second try begins: the two wrappers are gone, the cache's own
    // package entry and every other module stay, and the cache folder is
    // gone with everything in it.
    EXPECT_EQ(
        creations_[1].modules,
        (std::vector<std::string>{"automation", "automation.nativegate_com_cache",
                                  "automation.nativegate_com_cachelike", "automation.other"}));
    EXPECT_FALSE(creations_[1].cache_exists);
    EXPECT_FALSE(fs::exists(cache() / "0"));
    EXPECT_TRUE(fs::exists(scratch_ / "Temp" / "other" / "kept"));
    // The second try wrote its wrapper afresh.
    EXPECT_EQ(read_file(wrapper_file()).rfind("nativegate-automation-wrapper 1\n", 0), 0u);
}

TEST_F(ComObjectLoaderTest, RepairDeletesTheClientsCacheWhateverLocalAppDataSays) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    const SavedEnvironment saved("LOCALAPPDATA");
    // A folder of the cache's name under LOCALAPPDATA\Temp that is not the
    // client's: the repair leaves it alone.
    const fs::path other = scratch_ / "Local";
    const fs::path decoy = other / "Temp" / "nativegate_com_cache" / "1" / "decoy";
    write_file(decoy, "not the client's cache");
    const std::pair<const char*, std::optional<std::string>> settings[] = {
        {"unset", std::nullopt},
        {"empty", ""},
        {"another folder", platform::utf8_of(other)},
        {"the folder whose Temp is the client's", platform::utf8_of(scratch_)},
        {"a folder that does not exist", platform::utf8_of(scratch_ / "missing")},
    };
    for (const auto& [what, value] : settings) {
        SCOPED_TRACE(what);
        if (value)
            test_support::set_environment("LOCALAPPDATA", *value);
        else
            test_support::unset_environment("LOCALAPPDATA");
        creations_.clear();
        client_.loaded_modules().remove(
            "automation.nativegate_com_cache.11111111-2222-3333-4444-000000000000x9x2x5");
        damage_wrapper();
        EXPECT_TRUE(com_.load_com({"Scripted.First"}));
        ASSERT_EQ(creations_.size(), 2u);
        EXPECT_FALSE(creations_[1].cache_exists);
        EXPECT_TRUE(fs::exists(decoy));
    }
}

TEST_F(ComObjectLoaderTest, RepairFailures) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);

    // The cache folder is missing: the OS error, without a second try. The
    // wrapper that no longer fits was loaded into the table before the
    // folder went.
    EXPECT_TRUE(com_.load_com({"Scripted.First"}));
    fs::remove_all(cache());
    runtime_.library.interfaces[0].members[0].id = 99;
    client_.loaded_modules().add("automation.nativegate_com_cache.A");
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::OSError);
    EXPECT_FALSE(client_.loaded_modules().contains("automation.nativegate_com_cache.A"));
    EXPECT_EQ(creations_.size(), 2u);
    runtime_.library = test_support::scripted_com::scripted_library();

    // The second try meets a damaged wrapper again: that attribute-lookup
    // error reaches the caller, and there is no third try.
    creations_.clear();
    damage_wrapper();
    at_creation_ = [this](std::size_t number) {
        if (number == 2) damage_wrapper();
    };
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::AttributeLookupError);
    EXPECT_EQ(creations_.size(), 2u);

    // The second try meets another error: it reaches the caller unchanged.
    creations_.clear();
    damage_wrapper();
    at_creation_ = [this](std::size_t number) {
        if (number == 2) runtime_.fail_type_info = test_support::scripted_com::kNotImplemented;
    };
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::TypeError);
    EXPECT_EQ(creations_.size(), 2u);
}

}  // namespace
