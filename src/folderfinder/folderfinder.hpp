// Where the Windows shell keeps the special folders of the current user and
// of the machine, each as a full path, through shell32's SHGetFolderPathW.
// Windows builds only.
//
// The members of PathConstants carry the names that <shlobj.h> defines as
// macros: a file that includes both cannot name them.
#pragma once

#include <string>

#include "errors/error_kinds.hpp"

namespace folderfinder {

inline constexpr const char* version = "0.2";
inline constexpr const char* description =
    "Retrieves common Windows system paths as Unicode strings";

// The shell's CSIDL folder identifiers, with the numbers the shell publishes.
// They are defined in this component, so that it depends on no other
// library's constant set, and grouped in a class to keep them out of the
// component's top-level names.
struct PathConstants {
    PathConstants() = delete;

    static constexpr int CSIDL_DESKTOP = 0;
    static constexpr int CSIDL_PROGRAMS = 2;
    static constexpr int CSIDL_PERSONAL = 5;
    static constexpr int CSIDL_FAVORITES = 6;
    static constexpr int CSIDL_STARTUP = 7;
    static constexpr int CSIDL_RECENT = 8;
    static constexpr int CSIDL_SENDTO = 9;
    static constexpr int CSIDL_BITBUCKET = 10;
    static constexpr int CSIDL_STARTMENU = 11;
    static constexpr int CSIDL_MYDOCUMENTS = 12;
    static constexpr int CSIDL_MYMUSIC = 13;
    static constexpr int CSIDL_MYVIDEO = 14;
    static constexpr int CSIDL_DESKTOPDIRECTORY = 16;
    static constexpr int CSIDL_DRIVES = 17;
    static constexpr int CSIDL_NETWORK = 18;
    static constexpr int CSIDL_NETHOOD = 19;
    static constexpr int CSIDL_FONTS = 20;
    static constexpr int CSIDL_TEMPLATES = 21;
    static constexpr int CSIDL_COMMON_STARTMENU = 22;
    static constexpr int CSIDL_COMMON_PROGRAMS = 23;
    static constexpr int CSIDL_COMMON_STARTUP = 24;
    static constexpr int CSIDL_COMMON_DESKTOPDIRECTORY = 25;
    static constexpr int CSIDL_APPDATA = 26;
    static constexpr int CSIDL_PRINTHOOD = 27;
    static constexpr int CSIDL_LOCAL_APPDATA = 28;
    static constexpr int CSIDL_ALTSTARTUP = 29;
    static constexpr int CSIDL_COMMON_ALTSTARTUP = 30;
    static constexpr int CSIDL_COMMON_FAVORITES = 31;
    static constexpr int CSIDL_INTERNET_CACHE = 32;
    static constexpr int CSIDL_COOKIES = 33;
    static constexpr int CSIDL_HISTORY = 34;
    static constexpr int CSIDL_COMMON_APPDATA = 35;
    static constexpr int CSIDL_WINDOWS = 36;
    static constexpr int CSIDL_SYSTEM = 37;
    static constexpr int CSIDL_PROGRAM_FILES = 38;
    static constexpr int CSIDL_MYPICTURES = 39;
    static constexpr int CSIDL_PROFILE = 40;
    static constexpr int CSIDL_SYSTEMX86 = 41;
    static constexpr int CSIDL_PROGRAM_FILESX86 = 42;
    static constexpr int CSIDL_PROGRAM_FILES_COMMON = 43;
    static constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 44;
    static constexpr int CSIDL_COMMON_TEMPLATES = 45;
    static constexpr int CSIDL_COMMON_DOCUMENTS = 46;
    static constexpr int CSIDL_COMMON_ADMINTOOLS = 47;
    static constexpr int CSIDL_ADMINTOOLS = 48;
    static constexpr int CSIDL_CONNECTIONS = 49;
    static constexpr int CSIDL_COMMON_MUSIC = 53;
    static constexpr int CSIDL_COMMON_PICTURES = 54;
    static constexpr int CSIDL_COMMON_VIDEO = 55;
    static constexpr int CSIDL_RESOURCES = 56;
    static constexpr int CSIDL_RESOURCES_LOCALIZED = 57;
    static constexpr int CSIDL_COMMON_OEM_LINKS = 58;
    static constexpr int CSIDL_CDBURN_AREA = 59;
    static constexpr int CSIDL_COMPUTERSNEARME = 61;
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
// it for the current user (UTF-8). Throws FolderFinderException when the
// shell reports a failure.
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
