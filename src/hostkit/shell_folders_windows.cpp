/*
 * Windows builds of the shell-folder operations, each passing straight to folderfinder; load binds
 * the lookup, and the getters call it.
 */
#include "folderfinder/folderfinder.hpp"
#include "hostkit/shell_folders.hpp"

namespace hostkit::shell_folders {

void load() { folderfinder::initialise(); }

std::string appdata() { return folderfinder::get_appdata(); }
std::string my_documents() { return folderfinder::get_my_documents(); }
std::string program_files() { return folderfinder::get_program_files(); }

}  // namespace hostkit::shell_folders
