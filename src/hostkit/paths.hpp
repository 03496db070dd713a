// Where the program and the data it ships with live, and on which operating
// system it runs. The values are settled once, at first use.
#pragma once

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

// The operating-system name as the system reports it ("Windows", "Darwin", "Linux", ...).
const std::string& plat();
bool is_windows();
bool is_mac();
bool is_linux();
// The program runs unpacked from a self-extracting package; never so here.
bool is_self_extracting();

// The program runs as a built executable; always so here.
bool is_frozen();
// Full path of the running executable.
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
