// The Windows shell folders that the user-folder operations use, through the
// shell-folder lookup folderfinder. Only Windows builds have that lookup:
// elsewhere (shell_folders_none.cpp) every operation raises
// errors::RuntimeError, which only a test that names Windows as the system
// can reach.
#pragma once

#include <string>

namespace hostkit::shell_folders {

// Loads folderfinder, which binds the shell's folder lookup without calling it.
void load();

// The user's roaming application data (CSIDL_APPDATA).
std::string appdata();
// The user's documents (CSIDL_PERSONAL).
std::string my_documents();
// Where applications are installed (CSIDL_PROGRAM_FILES).
std::string program_files();

}  // namespace hostkit::shell_folders
