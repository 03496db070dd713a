// The COM automation client against the real COM runtime under Wine: the
// fake automation server for every path, Wine's "Scripting.Dictionary" as a
// second, independent server, and Wine's stub "SAPI.SpVoice".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "errors/error_kinds.hpp"
#include "fake_server.hpp"
#include "nativegate/automation/client.hpp"
#include "platform/com_win32.hpp"

// After windows.h, which it needs.
#include <psapi.h>

namespace {

namespace fs = std::filesystem;
using com_test::FakeServer;
using com_test::ScratchFolder;
using nativegate::automation::AutomationClient;
using nativegate::automation::Object;
using nativegate::automation::Value;

// The fake's type library: {5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01}, version
// 1.0, no locale, as its IDL declares it.
constexpr const char* kFakeWrapperFile = "5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01x0x1x0.wrapper";
// The module name under which the client loads the fake's wrapper, looked up in loaded_modules()
// after first use.
constexpr const char* kFakeWrapperModule =
    "automation.nativegate_com_cache.5B0C7C4E-8F2A-4D4B-9E61-3A7D2C1F0A01x0x1x0";

// Walks a collection through items() and reads each element's Name property as text, in the order
// the collection yields them.
std::vector<std::string> item_names(const Object& collection) {
    std::vector<std::string> names;
    for (const Value& item : collection.items())
        names.push_back(item.as_object().get("Name").as_text());
    return names;
}

// Binary mode keeps the bytes exactly, so two reads compare equal only if the file did not change.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Truncation lets a shorter damaged text replace the whole good wrapper.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The process's commit charge (Wine reports PrivateUsage as 0, PagefileUsage
// holds it).
SIZE_T commit_charge() {
    PROCESS_MEMORY_COUNTERS counters{};
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
}

// An object that belongs to no COM runtime, so the Win32 runtime cannot pass
// it as an argument.
class ForeignObject : public platform::com::Object {
  public:
    // Every member answers a fixed empty value; its identity is its own address. Here it is only
    // ever passed as an argument, never invoked.
    std::shared_ptr<platform::com::TypeInfo> type_info() override { return nullptr; }
    platform::com::DispId id_of_name(const std::string&) override { return 0; }
    platform::com::Variant invoke(platform::com::DispId, std::uint16_t,
                                  std::span<const platform::com::Argument>) override {
        return platform::com::Nothing{};
    }
    std::unique_ptr<platform::com::Enumerator> enumerator() override { return nullptr; }
    const void* identity() const override { return this; }
};

// Each test gets a fresh FakeServer and its own scratch folder. server_ is declared first, so it
// is built before temp_ and destroyed after it.
class ComClientTest : public ::testing::Test {
  protected:
    ComClientTest() : temp_("client") {}

    // A client whose cache lies in this test's own temporary folder.
    std::unique_ptr<AutomationClient> client(bool writable = true) {
        // Each call makes a new client with a new wrapper table over the same cache folder, so two
        // clients can share one wrapper file.
        auto made =
            std::make_unique<AutomationClient>(platform::com::system_runtime(), temp_.path());
        made->set_read_only(!writable);
        return made;
    }
    // The path where the client is expected to store the fake's wrapper inside the cache folder.
    fs::path wrapper_file() const {
        return temp_.path() / "nativegate_com_cache" / "1" / kFakeWrapperFile;
    }

    FakeServer server_;
    ScratchFolder temp_;
};

// Every call goes by name, yet the log ends with no GetIDsOfNames, so names are resolved from the
// wrapper and never asked of the server.
TEST_F(ComClientTest, CallsMethodsAndPropertiesByName) {
    auto automation = client();
    {
        const Object fake = automation->create_with_wrappers("FakeAutomation.Server");
        ASSERT_TRUE(fake);
        EXPECT_EQ(fake.interface_name(), "IFakeServer");
        // UTF-8 with two-, three- and four-byte characters; it must come back byte for byte after
        // its trip through the server.
        const std::string text = "h\xC3\xA9llo, \xE2\x9C\x93 \xF0\x9F\x94\x8A";
        EXPECT_EQ(fake.call("Echo", {text}), Value(text));
        EXPECT_EQ(fake.call("echo", {""}), Value(""));  // names are case-insensitive
        // Letters of Latin-1 alone, and a byte that starts no character.
        EXPECT_EQ(fake.call("Echo", {"d\xC3\xA9j\xC3\xA0"}), Value("d\xC3\xA9j\xC3\xA0"));
        // A lone continuation byte has no UTF-16 form, so it returns as U+FFFD encoded in UTF-8.
        EXPECT_EQ(fake.call("Echo", {"\x80"}), Value("\xEF\xBF\xBD"));
        EXPECT_EQ(fake.call("Add", {2, 3}), Value(5));
        EXPECT_EQ(fake.call("Add", {2}), Value(12));  // the declared default, 10
        EXPECT_EQ(fake.call("Negate", {true}), Value(false));
        EXPECT_EQ(fake.call("Negate", {false}), Value(true));
        EXPECT_EQ(fake.call("Half", {3.0}), Value(1.5));
        // With no argument, the optional parameter goes unfilled and the fake answers "missing".
        EXPECT_EQ(fake.call("Maybe"), Value("missing"));
        EXPECT_EQ(fake.call("Maybe", {"given"}), Value("given"));
        EXPECT_TRUE(fake.call("Nothing").is_nothing());
        // The put goes to the server, whose log is checked after the block.
        fake.set("Rate", -7);
        EXPECT_EQ(fake.get("Rate"), Value(-7));
    }
    EXPECT_EQ(server_.calls_starting("GetIDsOfNames"), std::vector<std::string>{});
    EXPECT_EQ(server_.calls_starting("put Rate"), std::vector<std::string>{"put Rate -7"});
    // The Objects ended with the block, so a count of 0 shows that every server object was
    // released.
    EXPECT_EQ(FakeServer::live_objects(), 0);
}

TEST_F(ComClientTest, ObjectsAsResultsArgumentsAndPutByReference) {
    auto automation = client();
    {
        const Object fake = automation->create_with_wrappers("FakeAutomation.Server");
        // An object result arrives as a Value; as_object() gives back a client Object with its own
        // interface name.
        const Object items = fake.call("GetItems").as_object();
        EXPECT_EQ(items.interface_name(), "IFakeItems");
        EXPECT_EQ(item_names(items), (std::vector<std::string>{"alpha", "beta", "gamma"}));
        // Count and Item only, no enumerator.
        EXPECT_EQ(item_names(fake.call("GetList").as_object()),
                  (std::vector<std::string>{"alpha", "beta", "gamma"}));

        // Index 1 is the second item, beta, whose Position is also 1.
        const Object beta = items.call("Item", {1}).as_object();
        EXPECT_EQ(beta.get("Position"), Value(1));
        // An Object passed as an argument reaches the server as that same item.
        EXPECT_EQ(fake.call("Describe", {beta}), Value("item beta"));
        EXPECT_EQ(fake.get("Voice").as_object().get("Name"), Value("default"));
        fake.set("Voice", beta);  // Voice accepts put-by-reference only
        EXPECT_EQ(fake.get("Voice").as_object().get("Name"), Value("beta"));
        // Two separate gets of Voice compare equal because both reach the same server object.
        EXPECT_EQ(fake.get("Voice").as_object(), fake.get("Voice").as_object());
    }
    // The server received the put by reference with the item beta.
    EXPECT_EQ(server_.calls_starting("putref Voice"),
              std::vector<std::string>{"putref Voice beta"});
    // DISPID 6, DISPATCH_PROPERTYPUTREF (8).
    EXPECT_EQ(server_.calls_starting("Invoke 6 8"), std::vector<std::string>{"Invoke 6 8"});
    EXPECT_EQ(server_.calls_starting("GetIDsOfNames"), std::vector<std::string>{});
    EXPECT_EQ(FakeServer::live_objects(), 0);
}

// Each mistake is caught against the wrapper's member table: an unknown name, a missing or surplus
// argument, a get of a method, a set of a read-only member, and items() on a non-collection.
TEST_F(ComClientTest, WrongCallsFailBeforeReachingTheServer) {
    auto automation = client();
    const Object fake = automation->create_with_wrappers("FakeAutomation.Server");
    EXPECT_THROW(fake.call("Missing"), errors::AttributeLookupError);
    // Echo's parameter has no default, so it cannot be left out.
    EXPECT_THROW(fake.call("Echo"), errors::TypeError);
    // Add takes at most two arguments, the second one defaulted.
    EXPECT_THROW(fake.call("Add", {1, 2, 3}), errors::TypeError);
    EXPECT_THROW(fake.get("Echo"), errors::AttributeLookupError);  // a method, not a property
    EXPECT_THROW(fake.set("GetItems", 1), errors::AttributeLookupError);  // not writable
    EXPECT_THROW(fake.items(), errors::TypeError);                        // not a collection
    // The log holds no Invoke at all, not even from the creation.
    EXPECT_EQ(server_.calls_starting("Invoke"), std::vector<std::string>{});
}

TEST_F(ComClientTest, ServerFailuresCarryTheirHresult) {
    // The fake is told to fail Echo with this HRESULT, given as hex text.
    server_.fail_method(L"Echo", L"80070005");
    auto automation = client();
    const Object fake = automation->create_with_wrappers("FakeAutomation.Server");
    try {
        fake.call("Echo", {"x"});
        FAIL() << "Echo did not fail";
    } catch (const errors::ComError& error) {
        // hresult() is a long, so the unsigned constant is cast to the same bit pattern for
        // comparison.
        EXPECT_EQ(error.hresult(), static_cast<long>(0x80070005));
    }
    EXPECT_EQ(fake.call("Add", {1, 1}), Value(2));  // the object stays usable
}

// Each failure is switched on, tried, then switched off again with an empty code, so the next case
// meets only its own failure.
TEST_F(ComClientTest, CreationFailuresByKind) {
    auto automation = client();
    try {
        automation->create_with_wrappers("FakeAutomation.NotRegistered");
        FAIL() << "an unregistered ProgID gave an object";
    } catch (const errors::ComError& error) {
        EXPECT_EQ(error.hresult(), static_cast<long>(0x800401F3));  // CO_E_CLASSSTRING
    }

    server_.refuse_creation(L"80004005");
    try {
        automation->create_with_wrappers("FakeAutomation.Server");
        FAIL() << "a refused creation gave an object";
    } catch (const errors::ComError& error) {
        EXPECT_EQ(error.hresult(), static_cast<long>(0x80004005));
    }
    server_.refuse_creation(L"");

    server_.fail_type_info(L"80004001");
    // Without type information no wrapper can be built, and the client reports a TypeError rather
    // than a ComError.
    EXPECT_THROW(automation->create_with_wrappers("FakeAutomation.Server"), errors::TypeError);
    server_.fail_type_info(L"");

    server_.fail_containing_library(L"80004005");
    // The same holds when the library containing the type information cannot be had.
    EXPECT_THROW(automation->create_with_wrappers("FakeAutomation.Server"), errors::TypeError);
    server_.fail_containing_library(L"");

    EXPECT_EQ(FakeServer::live_objects(), 0);
    // No failed creation left a wrapper file in the cache.
    EXPECT_FALSE(fs::exists(wrapper_file()));
}

TEST_F(ComClientTest, WinesStubSpeechVoiceHasNoTypeInformation) {
    // Wine's SAPI.SpVoice answers E_NOTIMPL to GetTypeInfo.
    EXPECT_THROW(client()->create_with_wrappers("SAPI.SpVoice"), errors::TypeError);
}

TEST_F(ComClientTest, WrapperWrittenOnFirstUseAndReadOnTheNext) {
    {
        auto first = client();
        EXPECT_EQ(first->create_with_wrappers("FakeAutomation.Server").call("Add", {1, 2}),
                  Value(3));
        // After first use, both the fake's wrapper module and the cache module are loaded.
        EXPECT_TRUE(first->loaded_modules().contains(kFakeWrapperModule));
        EXPECT_TRUE(first->loaded_modules().contains("automation.nativegate_com_cache"));
    }
    // The first client is gone, but the file it wrote remains.
    ASSERT_TRUE(fs::exists(wrapper_file()));
    const std::string written = read_file(wrapper_file());
    const auto written_at = fs::last_write_time(wrapper_file());
    // rfind from position 0 can match only at the start, so this checks that the file opens with
    // the header line.
    EXPECT_EQ(written.rfind("nativegate-automation-wrapper 1\n", 0), 0u);

    auto second = client();  // a new table: the wrapper comes from the file
    const Object fake = second->create_with_wrappers("FakeAutomation.Server");
    EXPECT_EQ(fake.call("Echo", {"again"}), Value("again"));
    EXPECT_EQ(item_names(fake.call("GetItems").as_object()),
              (std::vector<std::string>{"alpha", "beta", "gamma"}));
    // Unchanged contents and modification time show that the second client read the file without
    // rewriting it.
    EXPECT_EQ(read_file(wrapper_file()), written);
    EXPECT_EQ(fs::last_write_time(wrapper_file()), written_at);
    // Even with the wrapper read from disk, no name was asked of the server.
    EXPECT_EQ(server_.calls_starting("GetIDsOfNames"), std::vector<std::string>{});
}

TEST_F(ComClientTest, ReadOnlyCacheIsNotWritten) {
    auto automation = client(false);
    // A read-only client refuses to prepare the cache folder.
    EXPECT_THROW(automation->prepare_cache_folder(), errors::RuntimeError);
    // Creation and calls still work, yet no cache folder appears.
    EXPECT_EQ(automation->create_with_wrappers("FakeAutomation.Server").call("Add", {1, 2}),
              Value(3));
    EXPECT_FALSE(fs::exists(temp_.path() / "nativegate_com_cache"));
    automation->set_read_only(false);
    // Once writable, preparing creates the folder down to its numbered subfolder.
    automation->prepare_cache_folder();
    EXPECT_TRUE(fs::is_directory(temp_.path() / "nativegate_com_cache" / "1"));
}

TEST_F(ComClientTest, DamagedWrapperIsAnAttributeLookupError) {
    // A first client writes the good wrapper that the cases below damage.
    client()->create_with_wrappers("FakeAutomation.Server");
    const std::string good = read_file(wrapper_file());
    // Echo's line exactly as the good wrapper holds it; two of the damaged copies change it in
    // place.
    const std::string echo = "member 1 method 1 0 - Echo\n";
    ASSERT_NE(good.find(echo), std::string::npos);

    struct Damage {
        const char* what;
        std::string text;
    };
    std::string moved = good;
    // Echo keeps its name but takes another member number.
    moved.replace(moved.find(echo), echo.size(), "member 41 method 1 0 - Echo\n");
    std::string renamed = good;
    // The same member number under a name the server's type library does not have.
    renamed.replace(renamed.find(echo), echo.size(), "member 1 method 1 0 - Shout\n");
    const Damage damages[] = {
        {"empty", ""},
        {"garbage",
         "\x7F"
         "ELF\x02\x01 not a wrapper at all\n"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut before its end line", good.substr(0, good.rfind("end "))},
        {"a member that no longer fits", moved},
        {"a member renamed", renamed},
    };
    // Each damaged text replaces the file, and a new client has to read it; every case must throw
    // rather than quietly rebuild the wrapper.
    for (const Damage& damage : damages) {
        // Names the damage in any failure message from this pass of the loop.
        SCOPED_TRACE(damage.what);
        write_file(wrapper_file(), damage.text);
        EXPECT_THROW(client()->create_with_wrappers("FakeAutomation.Server"),
                     errors::AttributeLookupError);
    }
    // Even the creations that failed on a damaged wrapper left no server object alive.
    EXPECT_EQ(FakeServer::live_objects(), 0);
}

TEST_F(ComClientTest, ConnectsToARunningObjectFirst) {
    auto automation = client();
    const Object running = automation->create_with_wrappers("FakeAutomation.Server");
    // Rate 42 marks this instance so a later fetch can be told apart from a new object.
    running.set("Rate", 42);
    CLSID clsid{};
    ASSERT_EQ(::CLSIDFromProgID(L"FakeAutomation.Server", &clsid), S_OK);
    DWORD cookie = 0;
    // Registers the first object in the running object table under the fake's CLSID. A strong
    // registration keeps it alive until it is revoked.
    ASSERT_EQ(::RegisterActiveObject(platform::com::win32::unknown_of(*running.com_object()), clsid,
                                     ACTIVEOBJECT_STRONG, &cookie),
              S_OK);
    // This creation has to find the registered object instead of making a new one.
    const Object connected = automation->create_with_wrappers("FakeAutomation.Server");
    EXPECT_EQ(connected.get("Rate"), Value(42));
    EXPECT_EQ(connected, running);
    ::RevokeActiveObject(cookie, nullptr);
    // There is only one CreateInstance, because the second creation connected to the running
    // object.
    EXPECT_EQ(server_.calls_starting("CreateInstance"),
              std::vector<std::string>{"CreateInstance FakeAutomation.Server"});
}

TEST_F(ComClientTest, NoTextOrVariantLeaksAcrossManyCalls) {
    // With logging stopped, the log's own growth over 21,000 calls does not count in the commit
    // charge.
    server_.stop_logging();
    auto automation = client();
    const Object fake = automation->create_with_wrappers("FakeAutomation.Server");
    // 4,096 characters make a BSTR of about 8 KiB as UTF-16, the size the leak figure below uses.
    const std::string text(4096, 'x');
    for (int i = 0; i < 1000; ++i) fake.call("Echo", {text});  // warm every cache first
    const SIZE_T before = commit_charge();
    // A BSTR leaked per call, in either direction, would be 8 KiB a call: 160 MiB.
    for (int i = 0; i < 20000; ++i) fake.call("Echo", {text});
    const SIZE_T after = commit_charge();
    // 32 MiB of slack, well below the 160 MiB that a leak on each call would cost.
    EXPECT_LT(after, before + 32 * 1024 * 1024) << before << " -> " << after;
}

// A call whose argument cannot be converted fails before it reaches the
// server, and frees what the arguments before it had been made into: here
// texts, each a BSTR of 2 MiB, in the few VARIANTs held inline and in the
// array a longer argument list takes.
TEST_F(ComClientTest, TheTextsBeforeAnArgumentThatCannotBeConvertedAreFreed) {
    namespace com = platform::com;
    // Goes straight to the platform COM layer with no wrapper, so the DISPID comes from the server
    // through id_of_name.
    const com::ObjectRef fake = com::system_runtime().connect_or_create("FakeAutomation.Server");
    const com::DispId echo = fake->id_of_name("Echo");
    const com::ObjectRef foreign = std::make_shared<ForeignObject>();
    const std::string long_text(1024 * 1024, 'x');
    // The string_view arguments all refer to the one 1 MiB buffer, so only the BSTRs made from it
    // can grow the charge.
    const std::string_view text = long_text;
    // Two arguments fit in the inline VARIANTs and six need the separate array; in both lists the
    // foreign object comes last.
    const std::vector<com::Argument> short_list = {text, &foreign};
    const std::vector<com::Argument> long_list = {text, text, text, text, text, &foreign};
    for (const auto& args : {short_list, long_list}) {
        const auto failing_call = [&] {
            // Converting the foreign object throws, after the texts before it are already BSTRs.
            EXPECT_THROW(fake->invoke(echo, com::kInvokeMethod, args), errors::TypeError);
        };
        for (int i = 0; i < 10; ++i) failing_call();  // warm every cache first
        const SIZE_T before = commit_charge();
        // Leaked, the texts would take 100 MiB at least.
        for (int i = 0; i < 50; ++i) failing_call();
        const SIZE_T after = commit_charge();
        EXPECT_LT(after, before + 32 * 1024 * 1024)
            << args.size() << " arguments: " << before << " -> " << after;
    }
    // No Invoke reached the server in either case; id_of_name logs no Invoke.
    EXPECT_EQ(server_.calls_starting("Invoke"), std::vector<std::string>{});
}

// A second server with no fake behind it, described only by its own type library, in its own
// scratch cache.
TEST(ScriptingDictionary, CalledByNameThroughItsOwnTypeLibrary) {
    ScratchFolder temp("dictionary");
    AutomationClient automation(platform::com::system_runtime(), temp.path());
    automation.set_read_only(false);
    const Object dictionary = automation.create_with_wrappers("Scripting.Dictionary");
    dictionary.call("Add", {"first", 1});
    dictionary.call("Add", {"second", "two"});
    EXPECT_EQ(dictionary.get("Count"), Value(2));
    EXPECT_EQ(dictionary.call("Exists", {"first"}), Value(true));
    EXPECT_EQ(dictionary.call("Exists", {"third"}), Value(false));
    // Item is a property that takes an argument, and both get and set pass the key before the
    // value.
    EXPECT_EQ(dictionary.get("Item", {"second"}), Value("two"));
    dictionary.set("Item", {"first"}, 5);
    EXPECT_EQ(dictionary.get("Item", {"first"}), Value(5));
    // Its enumerator gives the keys in the order they were added.
    EXPECT_EQ(dictionary.items(), (std::vector<Value>{"first", "second"}));
    dictionary.call("Remove", {"first"});
    EXPECT_EQ(dictionary.get("Count"), Value(1));
    EXPECT_THROW(dictionary.call("NoSuchMethod"), errors::AttributeLookupError);
    // The cache holds exactly one entry after using the dictionary.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path() / "nativegate_com_cache" / "1"),
                            fs::directory_iterator{}),
              1);
}

}  // namespace
