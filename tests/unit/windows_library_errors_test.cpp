// What a failed library load and other Windows errors say (Windows only).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "errors/error_kinds.hpp"
#include "platform/dynamic_library.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/library_word_size.hpp"
#include "test_support.hpp"

namespace {

#ifdef _WIN64
// The last sentence a failed load must end with when the file is built for the other word size;
// `_WIN64` picks which of the two sentences this build expects.
constexpr const char* kOtherWordSize =
    "The file is a 32-bit library; this program is 64-bit and needs a 64-bit one.";
#else
constexpr const char* kOtherWordSize =
    "The file is a 64-bit library; this program is 32-bit and needs a 32-bit one.";
#endif

// Opens `path` expecting it to fail and returns the OSError's message. If the load succeeds, it
// records a failure and returns an empty string, so the caller's prefix checks fail as well.
std::string load_error(const std::string& path) {
    try {
        platform::open_library(path);
    } catch (const errors::OSError& error) {
        return error.what();
    }
    ADD_FAILURE() << "loading " << path << " succeeded";
    return {};
}

TEST(LibraryLoadErrors, LibraryOfTheOtherWordSizeIsNamedSo) {
    const std::string path = test_support::in_program_folder({"other_word_size.dll"});
    const std::string message = load_error(path);
    // 193 is ERROR_BAD_EXE_FORMAT, the code used in the insert test below; `rfind(opening, 0) ==
    // 0` checks that the message starts with `opening`.
    const std::string opening = "cannot load library '" + path + "': [WinError 193] ";
    ASSERT_EQ(message.rfind(opening, 0), 0u) << message;
    // The system's text names the file in place of its insert.
    const std::string system_text = message.substr(opening.size());
    // No '%' may remain, so the `%1` insert must have been filled, and the filled text must be the
    // path itself.
    EXPECT_EQ(system_text.find('%'), std::string::npos) << message;
    EXPECT_NE(system_text.find(path), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(kOtherWordSize)) << message;
}

TEST(LibraryLoadErrors, OtherFailuresSayNothingOfWordSizes) {
    // A file named like a library but holding text fails to load for another reason than a missing
    // file. These two cases must not get the word-size sentence.
    std::ofstream(test_support::program_folder() / "plain_text.dll") << "plain text";
    for (const char* file : {"plain_text.dll", "no_such_library.dll"}) {
        const std::string path = test_support::in_program_folder({file});
        const std::string message = load_error(path);
        EXPECT_EQ(message.rfind("cannot load library '" + path + "': [WinError ", 0), 0u)
            << message;
        // Finding no "-bit" shows the word-size sentence is added only when the file really is of
        // the other width.
        EXPECT_EQ(message.find("-bit"), std::string::npos) << message;
        EXPECT_EQ(message.find('%'), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(LibraryLoadErrors, WordSizesOfTheBuiltLibraries) {
    // On a 64-bit build `sizeof(void*)` is 8, so the other library must be 32-bit and the built
    // client 64-bit (8 * 8).
    EXPECT_EQ(platform::library_word_size(test_support::in_program_folder({"other_word_size.dll"})),
              sizeof(void*) == 8 ? 32 : 64);
    EXPECT_EQ(platform::library_word_size(test_support::in_program_folder(
                  {"vox_relay", "lib", "nvdaControllerClient64.dll"})),
              sizeof(void*) * 8);
}

TEST(WindowsErrorText, InsertsFilledOnceAndInOrder) {
    // ERROR_BAD_EXE_FORMAT's text has the insert %1 for the file.
    const std::string awkward = test_support::text_of(u8"C:\\Zoë\\100%1 %2 %%.dll");
    const std::string text = platform::windows_error_text(ERROR_BAD_EXE_FORMAT, {awkward});
    EXPECT_EQ(text.rfind("[WinError 193] ", 0), 0u) << text;
    EXPECT_NE(text.find(awkward), std::string::npos) << text;
    // A text without inserts stays as it is, whatever is given.
    EXPECT_EQ(platform::windows_error_text(ERROR_FILE_NOT_FOUND, {"unused"}),
              platform::windows_error_text(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(platform::windows_error_text(ERROR_FILE_NOT_FOUND).find("unused"), std::string::npos);
}

TEST(WindowsErrorText, OneLineAndNeverEmpty) {
    for (const unsigned long code : {ERROR_FILE_NOT_FOUND, ERROR_MOD_NOT_FOUND,
                                     ERROR_BAD_EXE_FORMAT, ERROR_INVALID_PARAMETER}) {
        const std::string text = platform::windows_error_text(code);
        // Any line break or trailing space of the system's text must be gone, and some description
        // must follow the "[WinError N] " prefix.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_FALSE(text.ends_with(" ")) << text;
        EXPECT_GT(text.size(), ("[WinError " + std::to_string(code) + "] ").size()) << text;
    }
    // A code with no system text still gets its decimal prefix (0x2FFFFFFF is 805306367) and a
    // fixed sentence instead of an empty one.
    EXPECT_EQ(platform::windows_error_text(0x2FFFFFFF),
              "[WinError 805306367] no description of this error is available");
}

}  // namespace
