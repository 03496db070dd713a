// The COM object loader and the wrapper cache repair over the scripted COM
// runtime.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/error_kinds.hpp"
#include "nativegate/com.hpp"
#include "scripted_com_runtime.hpp"
#include "test_support.hpp"
#include "vox_relay/outputs/com_cache_repair.hpp"

namespace {

namespace fs = std::filesystem;
using nativegate::automation::AutomationClient;
using nativegate::com::ComModule;
using test_support::scripted_com::ScriptedRuntime;

void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// LOCALAPPDATA is this test's scratch folder; the client's temporary folder
// is its "Temp".
class ComObjectLoaderTest : public ::testing::Test {
  protected:
    ComObjectLoaderTest()
        : scratch_(test_support::program_folder() / "scratch-com-loader"),
          client_((fs::remove_all(scratch_), runtime_), scratch_ / "Temp"),
          com_(client_) {
        for (const char* progid : {"Scripted.First", "Scripted.Second"})
            runtime_.classes[progid] = [this] { return runtime_.make(); };
        test_support::set_environment("LOCALAPPDATA", scratch_.string());
    }
    ~ComObjectLoaderTest() override {
        test_support::unset_environment("LOCALAPPDATA");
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
    table.add("automation.other");

    EXPECT_TRUE(com_.load_com({"Scripted.First"}));
    EXPECT_FALSE(table.contains("automation.nativegate_com_cache.A"));
    EXPECT_FALSE(table.contains("automation.nativegate_com_cache.B"));
    EXPECT_TRUE(table.contains("automation.nativegate_com_cache"));
    EXPECT_TRUE(table.contains("automation"));
    EXPECT_TRUE(table.contains("automation.other"));
    EXPECT_FALSE(fs::exists(cache() / "0"));
    EXPECT_TRUE(fs::exists(scratch_ / "Temp" / "other" / "kept"));
    EXPECT_EQ(runtime_.calls("create").size(), 2u);
}

TEST_F(ComObjectLoaderTest, RepairFailures) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    damage_wrapper();
    test_support::unset_environment("LOCALAPPDATA");
    client_.loaded_modules().add("automation.nativegate_com_cache.A");
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::TypeError);
    EXPECT_FALSE(client_.loaded_modules().contains("automation.nativegate_com_cache.A"));
    EXPECT_TRUE(fs::exists(wrapper_file()));
    EXPECT_EQ(runtime_.calls("create").size(), 1u);

    // LOCALAPPDATA elsewhere: no cache folder there to delete.
    test_support::set_environment("LOCALAPPDATA", (scratch_ / "elsewhere").string());
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::OSError);
    EXPECT_EQ(runtime_.calls("create").size(), 2u);

    // A cache folder there, but the damaged wrapper is met again.
    write_file(scratch_ / "elsewhere" / "Temp" / "nativegate_com_cache" / "1" / "x", "decoy");
    EXPECT_THROW(com_.load_com({"Scripted.First"}), errors::AttributeLookupError);
    EXPECT_FALSE(fs::exists(scratch_ / "elsewhere" / "Temp" / "nativegate_com_cache"));
    EXPECT_EQ(runtime_.calls("create").size(), 4u);
}

}  // namespace
