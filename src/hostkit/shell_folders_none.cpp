/*
 * Non-Windows builds of the shell-folder operations: loading and every folder lookup throw
 * errors::RuntimeError through one shared helper.
 */
#include "errors/error_kinds.hpp"
#include "hostkit/shell_folders.hpp"

namespace hostkit::shell_folders {
namespace {

[[noreturn]] void absent() {
    throw errors::RuntimeError("the Windows shell folders exist only in Windows builds");
}

}  // namespace

void load() { absent(); }

std::string appdata() { absent(); }
std::string my_documents() { absent(); }
std::string program_files() { absent(); }

}  // namespace hostkit::shell_folders
