#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "errors/error_kinds.hpp"
#include "nativegate/library_loader.hpp"
#include "test_support.hpp"

namespace {

using nativegate::ArgType;
using nativegate::Bytes;
using test_support::FakeNvda;

std::string fake_path(const char* file = "nvdaControllerClient64.dll") {
    return test_support::in_program_folder({"vox_relay", "lib", file});
}

TEST(LibraryLoader, OneLibraryObjectPerPathAndLoader) {
    auto& standard = nativegate::standard_loader();
    auto& c = nativegate::c_loader();
    const auto first = standard.load(fake_path());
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
    EXPECT_NE(loader.load(spelled_otherwise), loader.load(fake_path()));
}

TEST(LibraryLoader, FailedLoadRaisesOSErrorAndIsNotRemembered) {
    auto& loader = nativegate::standard_loader();
    const std::string path = test_support::in_program_folder({"late_arrival.dll"});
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
    EXPECT_FALSE(library->has_export("nvdaController_testIfRunning"));
    EXPECT_THROW(library->call("nvdaController_testIfRunning"), errors::AttributeLookupError);
    EXPECT_THROW(library->set_argtypes("nvdaController_speakText", {ArgType::WideString}),
                 errors::AttributeLookupError);
}

TEST(NativeLibrary, PassesTextsAsWideStringsAndReadsIntResults) {
    FakeNvda fake;
    auto library = nativegate::standard_loader().load(fake_path());
    fake.running(7);
    EXPECT_EQ(library->call("nvdaController_testIfRunning"), 7);
    fake.running(-3);
    EXPECT_EQ(library->call("nvdaController_testIfRunning"), -3);
    // Without declared types a text still passes as a wide string.
    library->call("nvdaController_cancelSpeech");
    auto other = nativegate::c_loader().load(fake_path("nvdaControllerClient32.dll"));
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
    EXPECT_TRUE(fake.calls().empty());
    library->call("nvdaController_speakText", {std::string("ok")});
    EXPECT_EQ(fake.calls(), std::vector<std::string>{"speakText ok"});
}

}  // namespace
