/*
 * Finds the home folder from $HOME, falling back to the account entry of the real user ID when
 * HOME is unset or empty.
 */
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "errors/error_kinds.hpp"
#include "platform/home_folder.hpp"

namespace platform {

std::string home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    // getpwuid_r fails with ERANGE when the entry's strings do not fit this buffer.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // found stays null both when there is no entry and on failure; error is non-zero only on
    // failure, so only then does the message give a reason.
    if (found != nullptr && entry.pw_dir != nullptr && *entry.pw_dir != '\0') return entry.pw_dir;
    throw errors::OSError("the current user has no home folder" +
                          (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
}

}  // namespace platform
