/*
 * Takes the home folder from USERPROFILE, read whole through environment_path; an unset or empty
 * value is an error rather than an empty path.
 */
#include "errors/error_kinds.hpp"
#include "platform/environment.hpp"
#include "platform/home_folder.hpp"
#include "platform/utf8_path.hpp"

namespace platform {

std::string home_folder() {
    const auto profile = environment_path("USERPROFILE");
    if (!profile || profile->empty()) throw errors::OSError("the current user has no home folder");
    return utf8_of(*profile);
}

}  // namespace platform
