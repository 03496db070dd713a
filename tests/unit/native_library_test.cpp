/*
 * Tests nativegate's loaders and library objects against the fake NVDA clients and against a probe
 * library that writes back the values its arguments arrived with. Each loader caches one object
 * per exact path text and never caches a failed load. A library object calls exports by name,
 * either by types declared with set_argtypes, which reject mismatched values with TypeError before
 * the call, or undeclared as one machine word each. set_result_checker lets a callback inspect the
 * int result and replace it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/error_kinds.hpp"
#include "nativegate/library_loader.hpp"
#include "test_support.hpp"
#include "unicode/utf_conversion.hpp"

namespace {

using nativegate::Arg;
using nativegate::ArgType;
using nativegate::Bytes;
using nativegate::Handle;
using nativegate::WideBuffer;
using test_support::FakeNvda;

// Paths of the fake clients in the program folder; the default is the 64-bit name.
std::string fake_path(const char* file = "nvdaControllerClient64.dll") {
    return test_support::in_program_folder({"vox_relay", "lib", file});
}

TEST(LibraryLoader, OneLibraryObjectPerPathAndLoader) {
    auto& standard = nativegate::standard_loader();
    auto& c = nativegate::c_loader();
    const auto first = standard.load(fake_path());
    // The same loader and the same path text give back the same shared object.
    EXPECT_EQ(standard.load(fake_path()), first);
    const auto other_loader = c.load(fake_path());
    EXPECT_NE(other_loader, first);
    EXPECT_EQ(c.load(fake_path()), other_loader);
    EXPECT_EQ(first->convention(), platform::CallingConvention::Standard);
    EXPECT_EQ(other_loader->convention(), platform::CallingConvention::C);
}

TEST(LibraryLoader, KeysTheCacheByTheExactPathText) {
    auto& loader = nativegate::standard_loader();
    const std::string spelled_otherwise =
        test_support::in_program_folder({"vox_relay", ".", "lib", "nvdaControllerClient64.dll"});
    // A "." component names the same file but makes a different cache key, so a second object is
    // created.
    EXPECT_NE(loader.load(spelled_otherwise), loader.load(fake_path()));
}

TEST(LibraryLoader, FailedLoadRaisesOSErrorAndIsNotRemembered) {
    auto& loader = nativegate::standard_loader();
    const std::string path = test_support::in_program_folder({"late_arrival.dll"});
    // Removed first so that the load surely fails; after the copy the same path loads, which shows
    // the failure was not cached.
    std::filesystem::remove(test_support::program_folder() / "late_arrival.dll");
    EXPECT_THROW(loader.load(path), errors::OSError);
    std::filesystem::copy_file(
        test_support::program_folder() / "vox_relay" / "lib" / "nvdaControllerClient64.dll",
        test_support::program_folder() / "late_arrival.dll");
    EXPECT_NO_THROW(loader.load(path));
}

TEST(LibraryLoader, FileThatIsNoLibraryRaisesOSError) {
    std::ofstream(test_support::program_folder() / "not_a_library.dll") << "plain text";
    EXPECT_THROW(
        nativegate::c_loader().load(test_support::in_program_folder({"not_a_library.dll"})),
        errors::OSError);
}

TEST(NativeLibrary, MissingExportIsAnAttributeLookupErrorAtTheCall) {
    auto library = nativegate::c_loader().load(fake_path("nvdaWithoutTest.dll"));
    // Loading succeeds without the export; its absence matters only when the export is called or
    // declared.
    EXPECT_FALSE(library->has_export("nvdaController_testIfRunning"));
    EXPECT_THROW(library->call("nvdaController_testIfRunning"), errors::AttributeLookupError);
    EXPECT_THROW(library->set_argtypes("nvdaController_speakText", {ArgType::WideString}),
                 errors::AttributeLookupError);
}

TEST(NativeLibrary, PassesTextsAsWideStringsAndReadsIntResults) {
    FakeNvda fake;
    auto library = nativegate::standard_loader().load(fake_path());
    // running sets what the fake's testIfRunning returns, and the call reads it back as a signed
    // int.
    fake.running(7);
    EXPECT_EQ(library->call("nvdaController_testIfRunning"), 7);
    fake.running(-3);
    EXPECT_EQ(library->call("nvdaController_testIfRunning"), -3);
    // Without declared types a text still passes as a wide string.
    library->call("nvdaController_cancelSpeech");
    auto other = nativegate::c_loader().load(fake_path("nvdaControllerClient32.dll"));
    // The C loader's object for the 32-bit name writes to the same FakeNvda log, which gets the
    // UTF-8 text back intact after its trip through UTF-16.
    other->call("nvdaController_brailleMessage", {std::string("caf\xC3\xA9 \xF0\x9F\x94\x8A")});
    EXPECT_EQ(fake.calls(),
              (std::vector<std::string>{"testIfRunning", "testIfRunning", "cancelSpeech",
                                        "brailleMessage caf\xC3\xA9 \xF0\x9F\x94\x8A"}));
}

TEST(NativeLibrary, DeclaredTypesCheckTheArguments) {
    FakeNvda fake;
    auto library = nativegate::standard_loader().load(fake_path("nvdaControllerClient32.dll"));
    library->set_argtypes("nvdaController_speakText", {ArgType::WideString});
    EXPECT_THROW(library->call("nvdaController_speakText", {42}), errors::TypeError);
    EXPECT_THROW(library->call("nvdaController_speakText", {Bytes{"x"}}), errors::TypeError);
    EXPECT_THROW(library->call("nvdaController_speakText"), errors::TypeError);
    EXPECT_THROW(library->call("nvdaController_speakText", {std::string("a"), std::string("b")}),
                 errors::TypeError);
    // None of the refused calls reached the library.
    EXPECT_TRUE(fake.calls().empty());
    library->call("nvdaController_speakText", {std::string("ok")});
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"speakText ok"});
}

// The probe library reports the values its arguments arrived with.
std::string probe_path() {
#ifdef _WIN32
    const char* file = "native_probe.dll";
#else
    const char* file = "libnative_probe.so";
#endif
    // The probe sits in a folder named for the process's pointer width.
    return (test_support::program_folder() / (sizeof(void*) == 8 ? "x64" : "x86") / file).string();
}

std::string text_before_nul(const std::u16string& buffer) {
    return unicode::utf16_to_utf8(buffer.substr(0, buffer.find(u'\0')));
}

// A handle with every bit set but the lowest: it arrives whole only when it
// travels pointer-sized.
const Handle kWideHandle{~std::uintptr_t{1}};
// ~1 read as unsigned: 2^64 - 2 on 64 bits, 2^32 - 2 on 32 bits.
const char* const kWideHandleText = sizeof(void*) == 8 ? "18446744073709551614" : "4294967294";
const char* const kAllBitsText = sizeof(void*) == 8 ? "18446744073709551615" : "4294967295";

TEST(NativeLibrary, DeclaredHandlesUnsignedIntegersAndACallersBuffer) {
    auto library = nativegate::standard_loader().load(probe_path());
    library->set_argtypes("probe_arguments", {ArgType::Handle, ArgType::CInt, ArgType::Handle,
                                              ArgType::UInt32, ArgType::WideString});
    std::u16string buffer(128, u'\0');
    const WideBuffer out{buffer};
    // The probe returns its second argument and prints the first four into the buffer in order:
    // handle, int, handle, unsigned.
    EXPECT_EQ(library->call("probe_arguments", {kWideHandle, -7, 0, 0xFFFFFFFFu, out}), -7);
    EXPECT_EQ(text_before_nul(buffer), std::string(kWideHandleText) + " -7 0 4294967295");
    // An integer takes a handle's place widened with its sign, and a
    // non-negative one an unsigned integer's place.
    EXPECT_EQ(library->call("probe_arguments", {-1, 3, Handle{5}, 4, out}), 3);
    // -1 in a handle's place arrives with all bits set, for example 18446744073709551615 on 64
    // bits.
    EXPECT_EQ(text_before_nul(buffer), std::string(kAllBitsText) + " 3 5 4");
}

TEST(NativeLibrary, DeclaredNewKindsRefuseWhatTheyDoNotTake) {
    auto library = nativegate::standard_loader().load(probe_path());
    library->set_argtypes("probe_arguments", {ArgType::Handle, ArgType::CInt, ArgType::Handle,
                                              ArgType::UInt32, ArgType::WideString});
    std::u16string buffer(128, u'\0');
    const WideBuffer out{buffer};
    const std::vector<std::vector<Arg>> refused = {
        {std::string("window"), 0, 0, 0u, out},  // a text is no handle
        {0, 0, 0, -1, out},                      // a negative integer is not unsigned
        {0, 0, 0, true, out},                    // nor is a truth value
        {0, 0u, 0, 0u, out},                     // an unsigned integer is no C int
        {0, 0, 0, 0u, Bytes{"x"}},               // a byte string is no wide string
    };
    for (const auto& args : refused)
        EXPECT_THROW(library->call("probe_arguments", args), errors::TypeError);
    // Each refused argument list throws before the call, so the buffer stays all zeros.
    EXPECT_EQ(buffer, std::u16string(128, u'\0'));
}

TEST(NativeLibrary, UndeclaredNewKindsTravelAsOneWordEach) {
    auto library = nativegate::c_loader().load(probe_path());
    std::u16string buffer(128, u'\0');
    // With no declared types, each value still arrives whole: the full handle, and 0x80000000 as
    // 2147483648.
    EXPECT_EQ(library->call("probe_arguments",
                            {kWideHandle, 12, Handle{0}, 0x80000000u, WideBuffer{buffer}}),
              12);
    EXPECT_EQ(text_before_nul(buffer), std::string(kWideHandleText) + " 12 0 2147483648");
}

TEST(NativeLibrary, AResultCheckerSeesTheResultAndGivesTheCallsOwn) {
    auto library = nativegate::c_loader().load(probe_path());
    std::u16string buffer(128, u'\0');
    const std::vector<Arg> args = {0, -2147467259, 0, 0u, WideBuffer{buffer}};
    std::vector<int> seen;
    // The checker sees each call's raw result, and its return value replaces that result; an
    // exception thrown from it becomes the call's own.
    library->set_result_checker("probe_arguments", [&](int result) {
        seen.push_back(result);
        if (result < 0) throw errors::OSError("failed: " + std::to_string(result));
        return result * 2;
    });
    EXPECT_THROW(library->call("probe_arguments", args), errors::OSError);
    EXPECT_EQ(library->call("probe_arguments", {0, 21, 0, 0u, WideBuffer{buffer}}), 42);
    EXPECT_EQ(seen, (std::vector<int>{-2147467259, 21}));
    // Setting a checker for a name the library does not export fails at once.
    EXPECT_THROW(library->set_result_checker("probe_missing", [](int r) { return r; }),
                 errors::AttributeLookupError);
    // An empty checker takes the checker away again.
    library->set_result_checker("probe_arguments", nullptr);
    // Without a checker the raw -5 comes back unchanged.
    EXPECT_EQ(library->call("probe_arguments", {0, -5, 0, 0u, WideBuffer{buffer}}), -5);
}

}  // namespace
