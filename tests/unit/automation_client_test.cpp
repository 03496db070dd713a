// The automation client's logic over the scripted COM runtime: the wrapper
// cache, calls by name, results and collections, and what it asks of COM.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "errors/error_kinds.hpp"
#include "nativegate/automation/client.hpp"
#include "scripted_com_runtime.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace com = platform::com;
using nativegate::automation::AutomationClient;
using nativegate::automation::Object;
using nativegate::automation::Value;
using test_support::scripted_com::kItemIid;
using test_support::scripted_com::ScriptedObject;
using test_support::scripted_com::ScriptedRuntime;

// Reads the whole file as raw bytes; a missing or unopenable file gives an empty string.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates and rewrites the file but makes no folders, so the wrapper's folder must already
// exist; every caller here runs after a wrapper was written there.
void write_file(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// Each test starts from an empty scratch folder, which the client uses as its temporary folder.
// The only registered class, "Scripted.Server", hands back the fixture's one server_, so every
// creation in a test yields the same scripted object.
class AutomationClientTest : public ::testing::Test {
  protected:
    // temp_ is declared after runtime_ and server_, so both exist before this body runs. Removing
    // the folder first clears wrappers left behind by an earlier run.
    AutomationClientTest() : temp_(test_support::program_folder() / "scratch-automation-client") {
        fs::remove_all(temp_);
        fs::create_directories(temp_);
        // The factory returns whatever server_ holds at creation time, so the handlers a test
        // registers on server_ are what the client calls.
        runtime_.classes["Scripted.Server"] = [this] { return server_; };
    }
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    ~AutomationClientTest() override {
        std::error_code ignored;
        fs::remove_all(temp_, ignored);
    }

    // Each call makes a new client with its own module table, so only the cache folder on disk
    // carries a wrapper from one client to the next. Passing false makes the client read-only.
    std::unique_ptr<AutomationClient> client(bool writable = true) {
        auto made = std::make_unique<AutomationClient>(runtime_, temp_);
        made->set_read_only(!writable);
        return made;
    }
    // An object of the item interface whose DISPID 1 method returns the given text; the collection
    // tests call it as GetDescription.
    std::shared_ptr<ScriptedObject> item(const std::string& description) {
        auto made = runtime_.make(kItemIid);
        made->on(1, com::kInvokeMethod,
                 [description](const auto&) { return com::Variant(description); });
        return made;
    }
    // Where the client writes the scripted library's wrapper, inside the cache's folder "1".
    fs::path wrapper_file() const {
        return temp_ / "nativegate_com_cache" / "1" / test_support::scripted_com::kWrapperFile;
    }

    // runtime_ comes first because server_'s initializer calls runtime_.make().
    ScriptedRuntime runtime_;
    std::shared_ptr<ScriptedObject> server_ = runtime_.make();
    fs::path temp_;
};

// The first client generates the wrapper from the type library, which is one "describe library"
// call, and writes it to disk. A second client reads that file instead: the count stays at 1 and
// the file is unchanged. The loaded module is named from the library's GUID and the three numbers
// of its library line.
TEST_F(AutomationClientTest, WrapperGeneratedOnceThenReadFromTheCache) {
    EXPECT_TRUE(client()->create_with_wrappers("Scripted.Server"));
    EXPECT_EQ(runtime_.calls("describe library").size(), 1u);
    const std::string written = read_file(wrapper_file());
    ASSERT_FALSE(written.empty());

    auto second = client();
    second->create_with_wrappers("Scripted.Server");
    // A repeated creation on the same client is served from its module table without describing
    // the library again.
    second->create_with_wrappers("Scripted.Server");
    EXPECT_EQ(runtime_.calls("describe library").size(), 1u);
    EXPECT_EQ(read_file(wrapper_file()), written);
    EXPECT_TRUE(second->loaded_modules().contains(
        "automation.nativegate_com_cache.11111111-2222-3333-4444-000000000000x9x2x5"));
}

// A cached wrapper whose member IDs or member count no longer match the live type library is
// refused with AttributeLookupError and not regenerated.
TEST_F(AutomationClientTest, WrapperThatNoLongerFitsTheTypeLibrary) {
    client()->create_with_wrappers("Scripted.Server");
    // The server's type library changed under the same identity.
    runtime_.library.interfaces[0].members[0].id = 99;
    EXPECT_THROW(client()->create_with_wrappers("Scripted.Server"), errors::AttributeLookupError);
    // With the last member removed, the member count no longer matches either.
    runtime_.library.interfaces[0].members.pop_back();
    EXPECT_THROW(client()->create_with_wrappers("Scripted.Server"), errors::AttributeLookupError);
}

TEST_F(AutomationClientTest, EveryDamagedWrapperIsAnAttributeLookupError) {
    client()->create_with_wrappers("Scripted.Server");
    const std::string good = read_file(wrapper_file());
    // The written wrapper must hold this library line exactly, since the cases below rewrite it.
    const std::string library_line = "library {11111111-2222-3333-4444-000000000000} 9 2 5 ";
    ASSERT_NE(good.find(library_line), std::string::npos);
    // The same text, describing another library: one with the same
    // interfaces, so that only its identity tells it apart.
    auto with_library = [&](const std::string& line) {
        // Only the first occurrence is replaced, so the rest of the text stays as written.
        std::string text = good;
        return text.replace(text.find(library_line), library_line.size(), line);
    };
    // Returns a deferred writer, so that each damage is applied inside the loop after the previous
    // file was removed.
    auto write = [this](const std::string& text) {
        return [this, text] { write_file(wrapper_file(), text); };
    };

    struct Damage {
        const char* what;
        std::function<void()> make;
    };
    // Each damage must end in AttributeLookupError, whether the file is empty, foreign, cut short,
    // names another library, version or locale, or is a folder.
    const Damage damages[] = {
        {"empty", write("")},
        {"garbage", write("\x7F"
                          "ELF\x02\x01 not a wrapper at all")},
        {"truncated", write(good.substr(0, good.size() / 2))},
        {"cut before its end line", write(good.substr(0, good.rfind("end ")))},
        {"another type library",
         write(with_library("library {99999999-2222-3333-4444-000000000000} 9 2 5 "))},
        {"another version of the library",
         write(with_library("library {11111111-2222-3333-4444-000000000000} 9 2 6 "))},
        {"another locale of the library",
         write(with_library("library {11111111-2222-3333-4444-000000000000} 7 2 5 "))},
        {"a folder in place of the file",
         [this] { fs::create_directories(wrapper_file() / "inside"); }},
    };
    // SCOPED_TRACE labels any failure with the damage that caused it.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        // remove_all clears a plain file and the folder of the last case alike.
        fs::remove_all(wrapper_file());
        damage.make();
        EXPECT_THROW(client()->create_with_wrappers("Scripted.Server"),
                     errors::AttributeLookupError);
    }

#ifdef _WIN32
    // Held open by another without read sharing: it cannot be opened.
    fs::remove_all(wrapper_file());
    // The good wrapper is restored, so only the lock below keeps the client from reading it.
    write_file(wrapper_file(), good);
    // A share mode of 0 denies every other open while this handle is held.
    const HANDLE held = ::CreateFileW(wrapper_file().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_THROW(client()->create_with_wrappers("Scripted.Server"), errors::AttributeLookupError);
    ::CloseHandle(held);
#endif
}

// A read-only client still generates the wrapper, once, keeps it in its module table and makes no
// cache folder on disk.
TEST_F(AutomationClientTest, ReadOnlyCacheGeneratesInMemoryOnly) {
    auto automation = client(false);
    automation->create_with_wrappers("Scripted.Server");
    automation->create_with_wrappers("Scripted.Server");
    EXPECT_EQ(runtime_.calls("describe library").size(), 1u);  // kept in the table
    EXPECT_FALSE(fs::exists(temp_ / "nativegate_com_cache"));
}

// An unregistered class gives ComError. A failure to get type information, or to get its
// containing library, gives TypeError instead.
TEST_F(AutomationClientTest, CreationFailuresByKind) {
    auto automation = client();
    EXPECT_THROW(automation->create_with_wrappers("Not.Registered"), errors::ComError);
    runtime_.fail_type_info = test_support::scripted_com::kNotImplemented;
    EXPECT_THROW(automation->create_with_wrappers("Scripted.Server"), errors::TypeError);
    runtime_.fail_type_info.reset();
    runtime_.fail_containing_library = 0x80004005L;
    EXPECT_THROW(automation->create_with_wrappers("Scripted.Server"), errors::TypeError);
}

// Names are matched without regard to case and turned into DISPIDs from the type library.
// GetIDsOfNames is never called, and each name is invoked with the kind its declaration gives.
TEST_F(AutomationClientTest, CallsGoByDispidWithTheDeclaredInvokeKind) {
    std::vector<std::vector<com::Variant>> speak_args;
    server_->on(1, com::kInvokeMethod, [&](const auto& args) {
        speak_args.push_back(args);
        return com::Variant(std::int64_t{1});
    });
    std::int64_t rate = 0;
    server_->on(2, com::kInvokePropertyGet, [&](const auto&) { return com::Variant(rate); });
    server_->on(2, com::kInvokePropertyPut, [&](const auto& args) {
        rate = std::get<std::int64_t>(args.at(0));
        return com::Variant();
    });
    std::vector<std::string> token_writes;
    server_->on(4, com::kInvokePropertyPut, [&](const auto&) {
        token_writes.push_back("put");
        return com::Variant();
    });
    server_->on(4, com::kInvokePropertyPutRef, [&](const auto&) {
        token_writes.push_back("putref");
        return com::Variant();
    });
    server_->on(3, com::kInvokePropertyPutRef, [&](const auto&) { return com::Variant(); });

    auto automation = client();
    const Object voice = automation->create_with_wrappers("Scripted.Server");
    // The method's int64 result 1 comes back equal to Value(1).
    EXPECT_EQ(voice.call("speak", {"text"}), Value(1));
    voice.call("Speak", {"text", 9});
    EXPECT_EQ(speak_args, (std::vector<std::vector<com::Variant>>{
                              {std::string("text")}, {std::string("text"), std::int64_t{9}}}));
    // Rate has both get and put, so set uses put and get reads back the stored 5.
    voice.set("Rate", 5);
    EXPECT_EQ(voice.get("Rate"), Value(5));
    const Object token(automation->create_with_wrappers("Scripted.Server"));
    voice.set("Voice", token);  // declared put-by-reference only
    voice.set("Token", token);  // both kinds: an object by reference
    // A string is not an object, so it goes by plain put.
    voice.set("Token", "name");
    EXPECT_EQ(token_writes, (std::vector<std::string>{"putref", "put"}));
    EXPECT_EQ(runtime_.calls("GetIDsOfNames"), std::vector<std::string>{});

    // Speak accepts one or two arguments here; none or three is a TypeError.
    EXPECT_THROW(voice.call("Speak"), errors::TypeError);
    EXPECT_THROW(voice.call("Speak", {1, 2, 3}), errors::TypeError);
    EXPECT_THROW(voice.call("Nonexistent"), errors::AttributeLookupError);
    // A name is refused with AttributeLookupError when it lacks the kind asked for: set on Count,
    // get on a method.
    EXPECT_THROW(voice.set("Count", 1), errors::AttributeLookupError);
    EXPECT_THROW(voice.get("Speak"), errors::AttributeLookupError);
    // A default Object holds nothing: it converts to false and any call on it is an
    // AttributeLookupError.
    EXPECT_THROW(Object().call("Speak"), errors::AttributeLookupError);
    EXPECT_FALSE(Object());
}

// The inner scope destroys every Object and Value before live_objects is counted.
TEST_F(AutomationClientTest, CollectionsIterateInOrderAndObjectsAreReleased) {
    {
        auto voices = runtime_.make();
        voices->elements = {item("first"), item("second"), item("first")};
        // The enumerator handler is stored on voices itself, so a weak_ptr is needed: a shared_ptr
        // capture would make voices own itself and never be released.
        voices->on(com::kNewEnumDispId, com::kInvokePropertyGet,
                   [weak = std::weak_ptr<ScriptedObject>(voices)](const auto&) {
                       return com::Variant(com::ObjectRef(weak.lock()));
                   });
        // This handler holds voices strongly; the replacement at the end of the scope drops that
        // reference.
        server_->on(5, com::kInvokeMethod,
                    [voices](const auto&) { return com::Variant(com::ObjectRef(voices)); });
        auto automation = client();
        const Object engine = automation->create_with_wrappers("Scripted.Server");
        std::vector<std::string> descriptions;
        for (const Value& token : engine.call("GetVoices").as_object().items()) {
            EXPECT_EQ(token.as_object().interface_name(),
                      "IScriptedItem");  // Item's declared result
            descriptions.push_back(token.as_object().call("GetDescription").as_text());
        }
        // Elements come in enumerator order, duplicates included.
        EXPECT_EQ(descriptions, (std::vector<std::string>{"first", "second", "first"}));
        server_->on(5, com::kInvokeMethod, [](const auto&) { return com::Variant(); });
    }
    // The fixture's server_ is the last reference left; a live count of 0 shows the client
    // released every object it was handed.
    server_.reset();
    EXPECT_EQ(runtime_.live_objects, 0);
}

// Without the tenth member of the server's interface, items() never calls enumerate. It reads
// Count (DISPID 6), here 2, and calls Item (DISPID 0) with 0 and 1, giving "item 0" and "item 1".
TEST_F(AutomationClientTest, CollectionWithoutEnumeratorUsesCountAndItem) {
    runtime_.library.interfaces[0].members.erase(runtime_.library.interfaces[0].members.begin() +
                                                 9);
    server_->on(6, com::kInvokePropertyGet,
                [](const auto&) { return com::Variant(std::int64_t{2}); });
    server_->on(0, com::kInvokeMethod, [this](const auto& args) {
        return com::Variant(
            com::ObjectRef(item("item " + std::to_string(std::get<std::int64_t>(args.at(0))))));
    });
    const Object list = client()->create_with_wrappers("Scripted.Server");
    std::vector<std::string> descriptions;
    for (const Value& element : list.items())
        descriptions.push_back(element.as_object().call("GetDescription").as_text());
    EXPECT_EQ(descriptions, (std::vector<std::string>{"item 0", "item 1"}));
    EXPECT_EQ(runtime_.calls("enumerate"), std::vector<std::string>{});
}

TEST_F(AutomationClientTest, ObjectWithoutTypeInformationIsCalledThroughGetIdsOfNames) {
    auto plain = runtime_.make(kItemIid, false);
    // Registered for method and property-get together, so either invoke kind gets true.
    plain->on(12, com::kInvokeMethod | com::kInvokePropertyGet,
              [](const auto&) { return com::Variant(true); });
    runtime_.late_names["Ready"] = 12;
    server_->on(7, com::kInvokeMethod,
                [plain](const auto&) { return com::Variant(com::ObjectRef(plain)); });
    const Object engine = client()->create_with_wrappers("Scripted.Server");
    // interface_name is empty for an object that has no type information.
    const Object returned = engine.call("Anything", {1, "two", 3.0, false}).as_object();
    EXPECT_EQ(returned.interface_name(), "");
    EXPECT_EQ(returned.call("Ready"), Value(true));
    EXPECT_EQ(returned.call("READY"), Value(true));
    // Only "Ready" is looked up by name; "READY" gets the same DISPID without a second
    // GetIDsOfNames.
    EXPECT_EQ(runtime_.calls("GetIDsOfNames"), std::vector<std::string>{"GetIDsOfNames Ready"});
    // A name the object does not know fails in GetIDsOfNames itself and surfaces as ComError, not
    // AttributeLookupError.
    EXPECT_THROW(returned.call("Unknown"), errors::ComError);
}

// Off Windows, every creation through the system runtime must throw ComError.
TEST(AbsentComRuntime, EveryCreationIsTheComError) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has the real COM runtime";
#else
    AutomationClient automation(com::system_runtime(), test_support::program_folder());
    EXPECT_THROW(automation.create_with_wrappers("SAPI.SPVoice"), errors::ComError);
#endif
}

}  // namespace
