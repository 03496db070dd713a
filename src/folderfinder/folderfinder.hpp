// Where the Windows shell keeps the special folders of the current user and
// of the machine, each as a full path, through shell32's SHGetFolderPathW.
// Windows builds only.
//
// The members of PathConstants carry the names that <shlobj.h> defines as
// macros: a file that includes both cannot name them.
#pragma once

#include <string>
#include <string_view>

#include "errors/error_kinds.hpp"

namespace folderfinder {

inline constexpr const char* version = "0.2";
inline constexpr const char* description =
    "Retrieves common Windows system paths as Unicode strings";

// The shell's CSIDL folder identifiers with the numbers the shell publishes,
// in ascending order: the members of PathConstants, one X(name, number) each.
#define FOLDERFINDER_PATH_CONSTANTS(X)   \
    X(CSIDL_DESKTOP, 0)                  \
    X(CSIDL_PROGRAMS, 2)                 \
    X(CSIDL_PERSONAL, 5)                 \
    X(CSIDL_FAVORITES, 6)                \
    X(CSIDL_STARTUP, 7)                  \
    X(CSIDL_RECENT, 8)                   \
    X(CSIDL_SENDTO, 9)                   \
    X(CSIDL_BITBUCKET, 10)               \
    X(CSIDL_STARTMENU, 11)               \
    X(CSIDL_MYDOCUMENTS, 12)             \
    X(CSIDL_MYMUSIC, 13)                 \
    X(CSIDL_MYVIDEO, 14)                 \
    X(CSIDL_DESKTOPDIRECTORY, 16)        \
    X(CSIDL_DRIVES, 17)                  \
    X(CSIDL_NETWORK, 18)                 \
    X(CSIDL_NETHOOD, 19)                 \
    X(CSIDL_FONTS, 20)                   \
    X(CSIDL_TEMPLATES, 21)               \
    X(CSIDL_COMMON_STARTMENU, 22)        \
    X(CSIDL_COMMON_PROGRAMS, 23)         \
    X(CSIDL_COMMON_STARTUP, 24)          \
    X(CSIDL_COMMON_DESKTOPDIRECTORY, 25) \
    X(CSIDL_APPDATA, 26)                 \
    X(CSIDL_PRINTHOOD, 27)               \
    X(CSIDL_LOCAL_APPDATA, 28)           \
    X(CSIDL_ALTSTARTUP, 29)              \
    X(CSIDL_COMMON_ALTSTARTUP, 30)       \
    X(CSIDL_COMMON_FAVORITES, 31)        \
    X(CSIDL_INTERNET_CACHE, 32)          \
    X(CSIDL_COOKIES, 33)                 \
    X(CSIDL_HISTORY, 34)                 \
    X(CSIDL_COMMON_APPDATA, 35)          \
    X(CSIDL_WINDOWS, 36)                 \
    X(CSIDL_SYSTEM, 37)                  \
    X(CSIDL_PROGRAM_FILES, 38)           \
    X(CSIDL_MYPICTURES, 39)              \
    X(CSIDL_PROFILE, 40)                 \
    X(CSIDL_SYSTEMX86, 41)               \
    X(CSIDL_PROGRAM_FILESX86, 42)        \
    X(CSIDL_PROGRAM_FILES_COMMON, 43)    \
    X(CSIDL_PROGRAM_FILES_COMMONX86, 44) \
    X(CSIDL_COMMON_TEMPLATES, 45)        \
    X(CSIDL_COMMON_DOCUMENTS, 46)        \
    X(CSIDL_COMMON_ADMINTOOLS, 47)       \
    X(CSIDL_ADMINTOOLS, 48)              \
    X(CSIDL_CONNECTIONS, 49)             \
    X(CSIDL_COMMON_MUSIC, 53)            \
    X(CSIDL_COMMON_PICTURES, 54)         \
    X(CSIDL_COMMON_VIDEO, 55)            \
    X(CSIDL_RESOURCES, 56)               \
    X(CSIDL_RESOURCES_LOCALIZED, 57)     \
    X(CSIDL_COMMON_OEM_LINKS, 58)        \
    X(CSIDL_CDBURN_AREA, 59)             \
    X(CSIDL_COMPUTERSNEARME, 61)

// The CSIDL identifiers as named constants. They are defined in this
// component, so that it depends on no other library's constant set, and
// grouped in a class to keep them out of the component's top-level names.
struct PathConstants {
    PathConstants() = delete;

#define FOLDERFINDER_MEMBER(name, number) static constexpr int name = number;
    FOLDERFINDER_PATH_CONSTANTS(FOLDERFINDER_MEMBER)
#undef FOLDERFINDER_MEMBER
};

// Every member of PathConstants by its name, in declaration order.
struct PathConstant {
    std::string_view name;
    int number;
};
inline constexpr PathConstant path_constant_members[] = {
#define FOLDERFINDER_ENTRY(name, number) {#name, PathConstants::name},
    FOLDERFINDER_PATH_CONSTANTS(FOLDERFINDER_ENTRY)
#undef FOLDERFINDER_ENTRY
};

class FolderFinderException : public errors::Error {
  public:
    using errors::Error::Error;
    const char* kind() const noexcept override { return "FolderFinderException"; }
};

// Loads the component once: binds shell32's SHGetFolderPathW in the standard
// Windows calling convention, without calling it. Later calls do nothing.
// Throws errors::OSError when shell32 cannot be loaded and
// errors::AttributeLookupError when it lacks the export.
void initialise();

// The result converter of the shell call: returns a result of 0 unchanged;
// any other result (an HRESULT, signed) raises FolderFinderException with
// "Failed to retrieve windows path: <result in signed decimal>".
int _err_unless_zero(int result);

// The folder of the CSIDL number `csidl`, any number, as the shell reports
// it for the current user, as the program keeps paths (UTF-8; WTF-8 for a
// name with a lone surrogate, platform/utf8_path.hpp). Throws
// FolderFinderException when the shell reports a failure.
std::string _get_path_buf(int csidl);

std::string get_local_appdata();
std::string get_appdata();
std::string get_desktop();
// current user -> Start menu -> Programs
std::string get_programs();
// current user -> Start menu -> Programs -> Admin tools
std::string get_admin_tools();
// all users -> Start menu -> Programs -> Admin tools
std::string get_common_admin_tools();
std::string get_common_appdata();
std::string get_common_documents();
std::string get_cookies();
std::string get_history();
std::string get_internet_cache();
// Get the user's My Pictures folder
std::string get_my_pictures();
// AKA 'My Documents'
std::string get_personal();
// The very same operation as get_personal: the CSIDL_PERSONAL folder.
inline constexpr std::string (&get_my_documents)() = get_personal;
std::string get_program_files();
std::string get_program_files_common();
// Use with care and discretion
std::string get_system();
// Use with care and discretion
std::string get_windows();
std::string get_favorites();
// current user -> start menu -> programs -> startup
std::string get_startup();
std::string get_recent();

}  // namespace folderfinder
