/*
 * Binds shell32's SHGetFolderPathW once through the nativegate loader and turns CSIDL numbers into
 * UTF-8 folder paths. _get_path_buf fills a wide buffer through the bound call, whose result
 * checker throws on a nonzero result before the buffer is read; each public getter passes one
 * PathConstants number to it.
 */
#include "folderfinder/folderfinder.hpp"

#include <filesystem>
#include <memory>

#include "nativegate/library_loader.hpp"
#include "platform/utf8_path.hpp"

namespace folderfinder {
namespace {

constexpr const char* kExport = "SHGetFolderPathW";
constexpr std::size_t kMaxPath = 260;

// shell32 with SHGetFolderPathW bound: HWND owner, int CSIDL, HANDLE token,
// DWORD flags, LPWSTR buffer; its HRESULT passes through _err_unless_zero.
nativegate::NativeLibrary& _sh_get_folder_path() {
    // A function-local static is initialised once even under concurrent first calls; if loading or
    // binding throws, nothing is stored and the next call tries again.
    static const std::shared_ptr<nativegate::NativeLibrary> shell32 = [] {
        auto library = nativegate::standard_loader().load("shell32");
        using nativegate::ArgType;
        library->set_argtypes(kExport, {ArgType::Handle, ArgType::CInt, ArgType::Handle,
                                        ArgType::UInt32, ArgType::WideString});
        // Every call's result passes through _err_unless_zero, so a failure becomes
        // FolderFinderException instead of a returned code.
        library->set_result_checker(kExport, _err_unless_zero);
        return library;
    }();
    return *shell32;
}

}  // namespace

void initialise() { _sh_get_folder_path(); }

int _err_unless_zero(int result) {
    // Only 0 passes, so a positive result throws just as a negative one does.
    if (result == 0) return result;
    throw FolderFinderException("Failed to retrieve windows path: " + std::to_string(result));
}

std::string _get_path_buf(int csidl) {
    // kMaxPath (260) zero units form the buffer the call writes into.
    std::u16string buffer(kMaxPath, u'\0');
    // No owner window, the current user's token, the folder where it is now
    // (nothing created); on failure the checker raises and the buffer is not read.
    _sh_get_folder_path().call(kExport, {0, csidl, 0, 0, nativegate::WideBuffer{buffer}});
    // The view stops at the first null unit, dropping the unused tail of the buffer.
    const std::u16string_view folder(buffer.data());
    // Each UTF-16 unit is copied into a wchar_t, which on Windows is also 16 bits, so surrogates
    // reach utf8_of unchanged.
    return platform::utf8_of(std::filesystem::path(std::wstring(folder.begin(), folder.end())));
}

// Each getter asks for the CSIDL its name matches, for example get_personal for CSIDL_PERSONAL
// (5).
std::string get_local_appdata() { return _get_path_buf(PathConstants::CSIDL_LOCAL_APPDATA); }
std::string get_appdata() { return _get_path_buf(PathConstants::CSIDL_APPDATA); }
std::string get_desktop() { return _get_path_buf(PathConstants::CSIDL_DESKTOP); }
std::string get_programs() { return _get_path_buf(PathConstants::CSIDL_PROGRAMS); }
std::string get_admin_tools() { return _get_path_buf(PathConstants::CSIDL_ADMINTOOLS); }
std::string get_common_admin_tools() {
    return _get_path_buf(PathConstants::CSIDL_COMMON_ADMINTOOLS);
}
std::string get_common_appdata() { return _get_path_buf(PathConstants::CSIDL_COMMON_APPDATA); }
std::string get_common_documents() { return _get_path_buf(PathConstants::CSIDL_COMMON_DOCUMENTS); }
std::string get_cookies() { return _get_path_buf(PathConstants::CSIDL_COOKIES); }
std::string get_history() { return _get_path_buf(PathConstants::CSIDL_HISTORY); }
std::string get_internet_cache() { return _get_path_buf(PathConstants::CSIDL_INTERNET_CACHE); }
std::string get_my_pictures() { return _get_path_buf(PathConstants::CSIDL_MYPICTURES); }
std::string get_personal() { return _get_path_buf(PathConstants::CSIDL_PERSONAL); }
std::string get_program_files() { return _get_path_buf(PathConstants::CSIDL_PROGRAM_FILES); }
std::string get_program_files_common() {
    return _get_path_buf(PathConstants::CSIDL_PROGRAM_FILES_COMMON);
}
std::string get_system() { return _get_path_buf(PathConstants::CSIDL_SYSTEM); }
std::string get_windows() { return _get_path_buf(PathConstants::CSIDL_WINDOWS); }
std::string get_favorites() { return _get_path_buf(PathConstants::CSIDL_FAVORITES); }
std::string get_startup() { return _get_path_buf(PathConstants::CSIDL_STARTUP); }
std::string get_recent() { return _get_path_buf(PathConstants::CSIDL_RECENT); }

}  // namespace folderfinder
