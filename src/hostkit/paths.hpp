// Where the program and the data it ships with live, and on which operating
// system it runs. The values are settled once, by initialise() or at the
// first use of one of them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "hostkit/file_utilities.hpp"
#include "hostkit/user_folders.hpp"

namespace hostkit::paths {

// The flags that follow from an operating-system name.
struct SystemFlags {
    bool is_windows = false;  // "Windows"
    bool is_mac = false;      // "Darwin"
    bool is_linux = false;    // "Linux"
};
SystemFlags system_flags(std::string_view os);

// The component's values, as its initialisation settles them.
struct Facts {
    std::string plat;
    SystemFlags flags;
    bool is_self_extracting = false;
};

// What the initialisation settles on the system named `os`, in this order:
// the name, the flags, the self-extracting flag and, on "Windows" only, last,
// `load_shell_folders` runs (there: folderfinder, which binds the shell's
// folder lookup without calling it). An error of `load_shell_folders`
// leaves this function.
Facts settle_facts(std::string os, const std::function<void()>& load_shell_folders);

// Settles the values below for the running system, once: the speech library
// runs this when it starts. Later calls do nothing. When folderfinder cannot
// be loaded its error leaves this call, and the next call tries again.
void initialise();

// The operating-system name as the system reports it ("Windows", "Darwin", "Linux", ...).
const std::string& plat();
bool is_windows();
bool is_mac();
bool is_linux();
// The program runs unpacked from a self-extracting package; never so here.
bool is_self_extracting();

// The program runs as a built executable; always so here.
bool is_frozen();

// The name of the runtime launcher that stands beside the program's own
// executable in the folder of a macOS program.
inline constexpr std::string_view kRuntimeLauncherName = "launcher";

// Full path of the program's executable, for the running executable's path
// `running_executable` on the system named `os`. On macOS ("Darwin"): the
// folder of `running_executable`, made absolute, joined with the first entry
// of its listing once the first entry named kRuntimeLauncherName is left
// out; errors::IndexError when no other entry remains, errors::OSError when
// the folder cannot be listed. Elsewhere `running_executable` itself.
std::string get_executable_on(std::string_view os, const std::string& running_executable);
// get_executable_on() for the running system and executable.
std::string get_executable();
// File of the component `level` calls up the stack. Every component is built
// into the executable, so this is the executable's path.
std::string get_module(int level = 2);
// The program folder.
std::string executable_directory();
std::string app_path();
// The folder of the data that ships with the program: the program folder.
std::string embedded_data_path();
// True when the main component has no file; never so here.
bool is_interactive();
// Folder of get_module(level), made absolute.
std::string module_path(int level = 2);

}  // namespace hostkit::paths
