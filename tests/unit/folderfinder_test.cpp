// The shell-folder lookup against Wine's own shell32, in the test's prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>

#include "folderfinder/folderfinder.hpp"
#include "unicode/utf_conversion.hpp"

namespace test_support {
// Every CSIDL identifier the SDK publishes, by name, with its number; the member table is compared
// against this map.
std::map<std::string, int> sdk_csidl_numbers();
}

namespace {

using folderfinder::FolderFinderException;
using folderfinder::PathConstants;

// Copies each UTF-16 unit into a wchar_t, so on Windows a character beyond the BMP stays a
// surrogate pair.
std::wstring wide(const std::string& text) {
    const std::u16string units = unicode::utf8_to_utf16(text);
    return std::wstring(units.begin(), units.end());
}

// The reverse of wide: the units go back to UTF-16 unchanged, then to UTF-8.
std::string narrow(const std::wstring& text) {
    return unicode::utf16_to_utf8(std::u16string(text.begin(), text.end()));
}

// Reads into a zeroed 1024-unit buffer. A missing variable records a failure and returns an empty
// string, so the comparison that uses it fails too.
std::string environment(const wchar_t* name) {
    wchar_t value[1024] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, 1024);
    EXPECT_GT(length, 0u) << narrow(name);
    return narrow(value);
}

// Sets a string value of the current user's registry for the life of the
// object, and puts back what was there before.
class ScopedUserValue {
  public:
    // Creates the key under HKEY_CURRENT_USER if it is absent and saves any earlier value with its
    // type. It then writes the new text as REG_EXPAND_SZ, with the terminating nul counted in the
    // stored size.
    ScopedUserValue(const wchar_t* key, const wchar_t* name, const std::wstring& value)
        : name_(name) {
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                    &key_, nullptr),
                  ERROR_SUCCESS);
        wchar_t old[2048];
        // size is in bytes, so the saved copy holds size / sizeof(wchar_t) units, including any
        // terminator the stored value had.
        DWORD size = sizeof old, type = 0;
        if (::RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(old), &size) ==
            ERROR_SUCCESS)
            old_.emplace(type, std::wstring(old, size / sizeof(wchar_t)));
        set(REG_EXPAND_SZ, value + L'\0');
    }
    // Writes back the old type and data exactly, or deletes the value if there was none, so later
    // tests see the prefix's own setting.
    ~ScopedUserValue() {
        if (old_)
            set(old_->first, old_->second);
        else
            ::RegDeleteValueW(key_, name_);
        ::RegCloseKey(key_);
    }

  private:
    void set(DWORD type, const std::wstring& data) {
        EXPECT_EQ(::RegSetValueExW(key_, name_, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                   static_cast<DWORD>(data.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
    const wchar_t* name_;
    // Empty when the value did not exist before the object set it.
    std::optional<std::pair<DWORD, std::wstring>> old_;
};

TEST(FolderFinder, PathConstantsAreExactlyTheShellsPublishedIdentifiers) {
    // Every member against the SDK's list: a member the SDK does not name, a
    // number it does not publish, or an identifier without a member fails.
    const std::map<std::string, int> published = test_support::sdk_csidl_numbers();
    std::map<std::string, int> members;
    // The numbers must rise strictly in declaration order, which also keeps two members from
    // sharing a number.
    int previous = -1;
    for (const auto& [name, number] : folderfinder::path_constant_members) {
        EXPECT_TRUE(members.emplace(std::string(name), number).second) << name << " twice";
        EXPECT_LT(previous, number) << name << ": declaration order";
        previous = number;
    }
    EXPECT_EQ(members, published);
    EXPECT_EQ(std::size(folderfinder::path_constant_members), 54u);
    for (const int unused : {1, 3, 4, 15, 50, 51, 52, 60}) {
        for (const auto& [name, number] : members) EXPECT_NE(number, unused) << name;
    }
    // The members by their names.
    EXPECT_EQ(PathConstants::CSIDL_DESKTOP, 0);
    EXPECT_EQ(PathConstants::CSIDL_PERSONAL, 5);
    EXPECT_EQ(PathConstants::CSIDL_MYDOCUMENTS, 12);
    EXPECT_EQ(PathConstants::CSIDL_COMPUTERSNEARME, 61);
}

TEST(FolderFinder, ErrUnlessZeroPassesZeroAndRaisesEverythingElseInSignedDecimal) {
    // Zero passes through unchanged. Any other value raises, printed as a signed decimal, so an
    // HRESULT with its top bit set appears negative, as the E_FAIL row shows.
    EXPECT_EQ(folderfinder::_err_unless_zero(0), 0);
    const std::vector<std::pair<int, std::string>> failures = {
        {1, "Failed to retrieve windows path: 1"},
        {-2147467259, "Failed to retrieve windows path: -2147467259"},  // E_FAIL
        {-2147024809, "Failed to retrieve windows path: -2147024809"},  // E_INVALIDARG
    };
    for (const auto& [result, message] : failures) {
        try {
            folderfinder::_err_unless_zero(result);
            ADD_FAILURE() << result << " passed";
        } catch (const FolderFinderException& error) {
            EXPECT_EQ(error.what(), message);
            // kind() gives the exception class's own name, and the static_assert below makes it
            // catchable as errors::Error.
            EXPECT_STREQ(error.kind(), "FolderFinderException");
        }
    }
    static_assert(std::is_base_of_v<errors::Error, FolderFinderException>);
}

TEST(FolderFinder, GettersReturnThePrefixsOwnFolders) {
    folderfinder::initialise();
    // The expected paths come from the running prefix's environment instead of fixed text, so the
    // test follows that prefix's user and drive layout.
    const std::string appdata = environment(L"APPDATA"), local = environment(L"LOCALAPPDATA"),
                      profile = environment(L"USERPROFILE"), data = environment(L"ProgramData"),
                      windows = environment(L"windir"),
                      start_menu = appdata + "\\Microsoft\\Windows\\Start Menu";
    // Where Windows puts each folder by default, under the folders the
    // environment names.
    const std::vector<std::tuple<const char*, std::string (*)(), std::string>> getters = {
        {"get_local_appdata", folderfinder::get_local_appdata, local},
        {"get_appdata", folderfinder::get_appdata, appdata},
        {"get_desktop", folderfinder::get_desktop, profile + "\\Desktop"},
        {"get_programs", folderfinder::get_programs, start_menu + "\\Programs"},
        {"get_admin_tools", folderfinder::get_admin_tools,
         start_menu + "\\Programs\\Administrative Tools"},
        {"get_common_admin_tools", folderfinder::get_common_admin_tools,
         data + "\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
        {"get_common_appdata", folderfinder::get_common_appdata, data},
        {"get_common_documents", folderfinder::get_common_documents,
         environment(L"PUBLIC") + "\\Documents"},
        {"get_cookies", folderfinder::get_cookies, local + "\\Microsoft\\Windows\\INetCookies"},
        {"get_history", folderfinder::get_history, local + "\\Microsoft\\Windows\\History"},
        {"get_internet_cache", folderfinder::get_internet_cache,
         local + "\\Microsoft\\Windows\\INetCache"},
        {"get_my_pictures", folderfinder::get_my_pictures, profile + "\\Pictures"},
        {"get_personal", folderfinder::get_personal, profile + "\\Documents"},
        {"get_my_documents", folderfinder::get_my_documents, profile + "\\Documents"},
        {"get_program_files", folderfinder::get_program_files, environment(L"ProgramFiles")},
        {"get_program_files_common", folderfinder::get_program_files_common,
         environment(L"CommonProgramFiles")},
        {"get_system", folderfinder::get_system, windows + "\\system32"},
        {"get_windows", folderfinder::get_windows, windows},
        {"get_favorites", folderfinder::get_favorites, profile + "\\Favorites"},
        {"get_startup", folderfinder::get_startup, start_menu + "\\Programs\\StartUp"},
        {"get_recent", folderfinder::get_recent, appdata + "\\Microsoft\\Windows\\Recent"},
    };
    // The name labels any failure with the getter that produced it.
    for (const auto& [name, getter, expected] : getters) {
        EXPECT_EQ(getter(), expected) << name;
    }
}

TEST(FolderFinder, MyDocumentsIsTheVeryOperationOfPersonal) {
    // Equal function addresses show get_my_documents is the same function as get_personal, not a
    // wrapper around it.
    EXPECT_EQ(&folderfinder::get_my_documents, &folderfinder::get_personal);
    // A raw CSIDL number through _get_path_buf gives the same text as the named getter.
    EXPECT_EQ(folderfinder::_get_path_buf(PathConstants::CSIDL_PERSONAL),
              folderfinder::get_my_documents());
}

TEST(FolderFinder, ANumberWithoutAFolderRaisesWithTheShellsHresult) {
    // The shell documents E_INVALIDARG for a number that names no CSIDL.
    try {
        folderfinder::_get_path_buf(60);
        ADD_FAILURE() << "CSIDL 60 has a folder";
    } catch (const FolderFinderException& error) {
        EXPECT_STREQ(error.what(), "Failed to retrieve windows path: -2147024809");
    }
    // CSIDL 1, the Internet, is a virtual folder without a path.
    try {
        folderfinder::_get_path_buf(1);
        ADD_FAILURE() << "CSIDL 1 has a folder";
    } catch (const FolderFinderException& error) {
        // Only the form of the message is checked, because the shell chooses the exact negative
        // code for a folder without a path.
        EXPECT_TRUE(
            std::regex_match(error.what(), std::regex("Failed to retrieve windows path: -[0-9]+")))
            << error.what();
    }
}

TEST(FolderFinder, AMissingFolderIsAFailureAndIsNotCreated) {
    // The name holds a non-ASCII letter and an apostrophe, so the path must reach the registry and
    // the shell intact as UTF-16.
    const std::filesystem::path missing =
        std::filesystem::path(wide(environment(L"USERPROFILE"))) / L"Zo\u00EB's missing documents";
    // Removed first, so a folder left by an earlier run cannot make the lookup succeed.
    std::filesystem::remove_all(missing);
    // Points the user's Personal folder at the missing path until the end of the scope.
    const ScopedUserValue personal(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Personal",
        missing.wstring());
    try {
        const std::string found = folderfinder::get_personal();
        ADD_FAILURE() << "the missing folder was found: " << found;
    } catch (const FolderFinderException& error) {
        EXPECT_TRUE(
            std::regex_match(error.what(), std::regex("Failed to retrieve windows path: -[0-9]+")))
            << error.what();
    }
    // The failed lookup must not have created the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(missing));
    std::filesystem::remove_all(missing);
}

TEST(FolderFinder, AFolderPathOf259UnitsComesBackWhole) {
    // Latin with an accent, Chinese and a character beyond the BMP (two units).
    std::wstring path = wide("C:\\Zo\xC3\xAB \xE6\x96\x87\xE6\xA1\xA3 \xF0\x9F\x93\x81");
    while (path.size() < 259) path += path.size() % 120 == 0 ? L'\\' : L'd';
    ASSERT_EQ(path.size(), 259u);
    ASSERT_NE(path.back(), L'\\');
    std::filesystem::create_directories(std::filesystem::path(path));
    const ScopedUserValue personal(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Personal",
        path);
    // The UTF-8 result must equal the whole wide path, surrogate pair included, so nothing may be
    // cut at the end of the buffer.
    EXPECT_EQ(folderfinder::get_personal(), narrow(path));
}

TEST(FolderFinder, AFolderWithLoneSurrogatesComesBackExactInWtf8) {
    // NTFS allows them in a name; Wine cannot make such a folder, so the shell
    // is asked not to look for it (CSIDL_FLAG_DONT_VERIFY).
    constexpr int kDontVerify = 0x4000;
    // The stored path holds a lone high and a lone low surrogate. WTF-8 encodes each as its own
    // three bytes instead of failing or putting a replacement in its place.
    const ScopedUserValue personal(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", L"Personal",
        L"C:\\a\xD800z\\b\xDC00");
    // U+D800 is ED A0 80 in WTF-8, U+DC00 ED B0 80.
    EXPECT_EQ(folderfinder::_get_path_buf(PathConstants::CSIDL_PERSONAL | kDontVerify),
              "C:\\a\xED\xA0\x80z\\b\xED\xB0\x80");
}

}  // namespace
