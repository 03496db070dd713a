/*
 * Reads a variable with getenv and returns its bytes as a path; an unset variable gives nothing, a
 * set but empty one an empty path.
 */
#include <cstdlib>

#include "platform/environment.hpp"

namespace platform {

std::optional<std::filesystem::path> environment_path(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace platform
