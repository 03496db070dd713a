// The COM object loader and the wrapper cache repair against the real COM
// runtime under Wine and the fake automation server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "errors/error_kinds.hpp"
#include "fake_server.hpp"
#include "nativegate/automation/wrapper_module.hpp"
#include "nativegate/com.hpp"
#include "vox_relay/output_classes.hpp"
#include "vox_relay/outputs/com_cache_repair.hpp"

namespace {

namespace fs = std::filesystem;
using com_test::FakeServer;
using com_test::ScratchFolder;
using nativegate::automation::AutomationClient;
using nativegate::automation::Value;
using nativegate::automation::WrapperModule;
using nativegate::com::ComModule;

// Module-table name of the fake's wrapper; its part after the last dot is the stem of the file
// that wrapper_file() names.
constexpr const char* kFakeWrapperModule =
    "automation.nativegate_com_cache.5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01x0x1x0";

// Parent folders are made first, so the tests can also put a plain file where the client expects
// its "Temp" folder. The text is written byte for byte over anything already there.
void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The client's temporary folder is the "Temp" folder of this test's scratch
// folder, and LOCALAPPDATA points at the scratch folder, as under Windows'
// default temporary-folder setting; LOCALAPPDATA is restored afterwards.
class LoaderTest : public ::testing::Test {
  protected:
    // Members are built in declaration order: server_ registers the fake before client_ exists.
    // saved_local_app_data_ reads the old value before the body overwrites it, so the destructor
    // can put it back.
    LoaderTest()
        : scratch_("loader"),
          client_(platform::com::system_runtime(), scratch_.path() / "Temp"),
          com_(client_),
          saved_local_app_data_(environment(L"LOCALAPPDATA")) {
        com_test::set_environment(L"LOCALAPPDATA", scratch_.path().wstring());
    }
    ~LoaderTest() override { com_test::set_environment(L"LOCALAPPDATA", saved_local_app_data_); }

    // GetEnvironmentVariableW returns 0 when the variable is unset, and the needed size when the
    // buffer is too small. Both cases give an empty string, and set_environment turns an empty
    // string back into an unset variable.
    static std::wstring environment(const wchar_t* name) {
        wchar_t buffer[2048];
        const DWORD length = ::GetEnvironmentVariableW(name, buffer, 2048);
        return length > 0 && length < 2048 ? std::wstring(buffer, length) : std::wstring();
    }

    fs::path cache() const { return scratch_.path() / "Temp" / "nativegate_com_cache"; }
    fs::path wrapper_file() const {
        // The cache keeps wrappers in numbered subfolders. The tests use "0" as a folder the
        // repair must also remove.
        return cache() / "1" / "5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01x0x1x0.wrapper";
    }
    // A wrapper file that no longer parses.
    void damage_wrapper() {
        // Only the header line survives, followed by a cut-off word.
        write_file(wrapper_file(), "nativegate-automation-wrapper 1\nlibrary");
    }
    // Each object the fake actually creates adds one "CreateInstance <name>" line to its log. A
    // name the fake does not register adds none.
    std::vector<std::string> creations() const { return server_.calls_starting("CreateInstance"); }
    // The message of the OSError that creating the fake's object raises.
    std::string deletion_error() {
        // Any exception other than OSError passes through to the test. If nothing is thrown, an
        // empty string comes back after the failure is recorded.
        try {
            com_.load_com({"FakeAutomation.Server"});
            ADD_FAILURE() << "the object was created";
        } catch (const errors::OSError& error) {
            return error.what();
        }
        return {};
    }

    FakeServer server_;
    ScratchFolder scratch_;
    AutomationClient client_;
    ComModule com_;
    std::wstring saved_local_app_data_;
};

TEST_F(LoaderTest, NoNamesIsTheComErrorWithoutAnHresult) {
    // Clearing the flag keeps the cache preparation, which the read-only tests cover, out of this
    // test.
    client_.set_read_only(false);
    try {
        com_.load_com({});
        FAIL() << "load_com with no names gave an object";
    } catch (const errors::ComError& error) {
        EXPECT_STREQ(error.what(), "Unable to load any of the provided com objects.");
        EXPECT_EQ(error.hresult(), std::nullopt);
    }
    EXPECT_EQ(creations(), std::vector<std::string>{});
}

TEST_F(LoaderTest, FirstNameThatYieldsAnObjectWins) {
    client_.set_read_only(false);
    // The unregistered name fails without a creation, "Server" succeeds, and "Other" is never
    // tried.
    const auto fake = com_.load_com(
        {"FakeAutomation.NotRegistered", "FakeAutomation.Server", "FakeAutomation.Other"});
    EXPECT_EQ(fake.call("Add", {1, 2}), Value(3));
    EXPECT_EQ(creations(), std::vector<std::string>{"CreateInstance FakeAutomation.Server"});
    // When every name fails, the result is the same ComError as for an empty list.
    EXPECT_THROW(com_.load_com({"FakeAutomation.NotRegistered", "Also.NotRegistered"}),
                 errors::ComError);
}

TEST_F(LoaderTest, TypeErrorOfTheFirstNameEndsTheSearch) {
    client_.set_read_only(false);
    // A failing type-info query is not treated as "try the next name": the TypeError ends the
    // search after the one creation.
    server_.fail_type_info(L"80004001");
    EXPECT_THROW(com_.load_com({"FakeAutomation.Server", "FakeAutomation.Other"}),
                 errors::TypeError);
    EXPECT_EQ(creations(), std::vector<std::string>{"CreateInstance FakeAutomation.Server"});
}

TEST_F(LoaderTest, ReadOnlyCacheIsPreparedOnceBeforeTheFirstCreation) {
    // A fresh client starts read-only.
    ASSERT_TRUE(client_.read_only());
    com_.load_com({"FakeAutomation.Server"});
    EXPECT_FALSE(client_.read_only());
    // The first load_com prepares the cache and clears the flag before creating anything.
    EXPECT_TRUE(fs::is_directory(cache() / "1"));
    EXPECT_TRUE(fs::exists(wrapper_file()));

    // The flag stays false: a folder that cannot be made no longer matters.
    fs::remove_all(scratch_.path() / "Temp");
    // A file named "Temp" makes creating the cache folder impossible. Because the flag is already
    // clear, this second load never tries.
    write_file(scratch_.path() / "Temp", "a file where the folder would be");
    EXPECT_EQ(com_.load_com({"FakeAutomation.Server"}).call("Add", {2, 2}), Value(4));
}

TEST_F(LoaderTest, FailedPreparationTriesNoName) {
    // Here the obstacle exists before the first load, so preparation throws OSError before any
    // name is tried.
    write_file(scratch_.path() / "Temp", "a file where the folder would be");
    EXPECT_THROW(com_.load_com({"FakeAutomation.Server"}), errors::OSError);
    EXPECT_EQ(creations(), std::vector<std::string>{});
}

TEST_F(LoaderTest, RepairDropsOnlyWrapperEntriesDeletesTheCacheAndTriesAgain) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    damage_wrapper();
    // A folder from another wrapper version shows that the whole cache goes, not just the damaged
    // file.
    write_file(cache() / "0" / "older.wrapper", "from an older version");
    // A file beside the cache in "Temp" must survive.
    write_file(scratch_.path() / "Temp" / "beside" / "kept.txt", "not the cache's");
    auto& table = client_.loaded_modules();
    table.add("automation.nativegate_com_cache.OneWrapper");
    table.add("automation.nativegate_com_cache.OtherWrapper");
    // This name shares the prefix but has no dot after "cache", so the repair must keep it.
    table.add("automation.nativegate_com_cachelike");

    const auto fake = com_.load_com({"FakeAutomation.Server"});
    EXPECT_EQ(fake.call("Add", {1, 2}), Value(3));
    // OneWrapper and OtherWrapper are gone, and the two parent entries stay. The fake's wrapper is
    // back because the second try loaded it again.
    EXPECT_EQ(table.names(), (std::vector<std::string>{
                                 "automation", "automation.nativegate_com_cache",
                                 kFakeWrapperModule, "automation.nativegate_com_cachelike"}));
    EXPECT_FALSE(fs::exists(cache() / "0"));
    EXPECT_TRUE(fs::exists(scratch_.path() / "Temp" / "beside" / "kept.txt"));
    EXPECT_TRUE(fs::exists(wrapper_file()));  // written again by the second try
    // The first try created the object and then failed on the damaged wrapper. The second try
    // created it again.
    EXPECT_EQ(creations(), (std::vector<std::string>{"CreateInstance FakeAutomation.Server",
                                                     "CreateInstance FakeAutomation.Server"}));
}

TEST_F(LoaderTest, RepairTouchesNothingWhenTheFirstTrySucceedsOrAnotherErrorComes) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    write_file(cache() / "marker", "stays");
    client_.loaded_modules().add("automation.nativegate_com_cache.OneWrapper");
    com_.load_com({"FakeAutomation.Server"});
    // Neither a ComError nor a TypeError triggers the repair.
    EXPECT_THROW(com_.load_com({"FakeAutomation.NotRegistered"}), errors::ComError);
    server_.fail_type_info(L"80004001");
    EXPECT_THROW(com_.load_com({"FakeAutomation.Server"}), errors::TypeError);
    EXPECT_TRUE(fs::exists(cache() / "marker"));
    EXPECT_TRUE(client_.loaded_modules().contains("automation.nativegate_com_cache.OneWrapper"));
}

// The decoy sits where a cache path built from LOCALAPPDATA would point. It must survive both an
// unset and a redirected LOCALAPPDATA.
TEST_F(LoaderTest, RepairDeletesTheClientsCacheWhateverLocalAppDataSays) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    const fs::path elsewhere = scratch_.path() / "elsewhere";
    const fs::path decoy = elsewhere / "Temp" / "nativegate_com_cache" / "1" / "decoy";
    write_file(decoy, "not the client's cache");
    for (const fs::path& local : {fs::path(), elsewhere}) {
        SCOPED_TRACE(local.empty() ? "LOCALAPPDATA unset" : "LOCALAPPDATA elsewhere");
        com_test::set_environment(L"LOCALAPPDATA", local.wstring());
        // The previous round's second try left the fake's wrapper loaded. Removing it makes this
        // round read the damaged file again.
        client_.loaded_modules().remove(kFakeWrapperModule);
        damage_wrapper();
        write_file(cache() / "0" / "older.wrapper", "from an older version");
        EXPECT_EQ(com_.load_com({"FakeAutomation.Server"}).call("Add", {1, 2}), Value(3));
        EXPECT_FALSE(fs::exists(cache() / "0"));
        EXPECT_TRUE(fs::exists(decoy));
    }
    // Two rounds of two creations each.
    EXPECT_EQ(creations().size(), 4u);
}

TEST_F(LoaderTest, RepairThatCannotDeleteTheCacheIsAnOSError) {
    vox_relay::outputs::install_com_cache_repair(com_);
    client_.set_read_only(false);
    damage_wrapper();
    const fs::path held = cache() / "held.txt";
    write_file(held, "open without delete sharing");
    // Without FILE_SHARE_DELETE, the open handle keeps the folder from being deleted.
    HANDLE handle = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    // The error names the folder, which the user then deletes by hand.
    const std::string held_open = deletion_error();
    EXPECT_NE(held_open.find(cache().string()), std::string::npos) << held_open;
    ::CloseHandle(handle);
    EXPECT_TRUE(fs::exists(held));
    // A repair whose deletion fails makes no second try.
    EXPECT_EQ(creations().size(), 1u);

    // A cache folder that is not there cannot be deleted either. The
    // wrapper met here is one in the table that lacks the fake's interface.
    fs::remove_all(cache());
    // This wrapper carries the fake's library identifier but an empty last member, so using it
    // fails as the damaged file did.
    client_.loaded_modules().add(
        kFakeWrapperModule,
        std::make_shared<const WrapperModule>(platform::com::LibraryDescription{
            {"{5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01}", 0, 1, 0}, "FakeAutomationLib", {}}));
    const std::string missing = deletion_error();
    EXPECT_NE(missing.find(cache().string()), std::string::npos) << missing;
    // The table entry is dropped even though the deletion that follows fails.
    EXPECT_FALSE(client_.loaded_modules().contains(kFakeWrapperModule));
    EXPECT_EQ(creations().size(), 2u);
}

TEST_F(LoaderTest, SecondTryFailureReachesTheCaller) {
    // The repair over the loader's own function, which damages the wrapper
    // again as the second try begins.
    int tries = 0;
    // The repair is built directly around the loader's own function without repair. The lambda
    // counts the tries and damages the wrapper again just before the second.
    const vox_relay::outputs::ComCacheRepair repair{&com_,
                                                    [&](const std::vector<std::string>& progids) {
                                                        if (++tries == 2) damage_wrapper();
                                                        return com_.load_com_now(progids);
                                                    }};
    client_.set_read_only(false);
    damage_wrapper();
    write_file(cache() / "0" / "older.wrapper", "deleted by the repair");
    // The second failure is not repaired again; its AttributeLookupError reaches the caller.
    EXPECT_THROW(repair({"FakeAutomation.Server"}), errors::AttributeLookupError);
    EXPECT_FALSE(fs::exists(cache() / "0"));
    EXPECT_EQ(tries, 2);
    EXPECT_EQ(creations().size(), 2u);
}

TEST(Registration, WindowsRegistryInstallsTheRepairBeforeTheBackends) {
    // Building the output registry installs the repair on the process-wide COM module.
    vox_relay::get_output_classes();
    auto& com = nativegate::com::com_module();
    const auto* repair = com.load_com.target<vox_relay::outputs::ComCacheRepair>();
    ASSERT_NE(repair, nullptr);
    EXPECT_EQ(repair->com, &com);
    // The function the repair wraps is not itself a repair, so failures are repaired at most once.
    // It is also not empty.
    EXPECT_EQ(repair->load_com.target<vox_relay::outputs::ComCacheRepair>(), nullptr);
    EXPECT_TRUE(static_cast<bool>(repair->load_com));
}

}  // namespace
