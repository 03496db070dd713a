// Reading the process environment.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The value of the environment variable `name` as a path (on Windows read as
// UTF-16, so any folder name comes through whole), or nothing when unset.
std::optional<std::filesystem::path> environment_path(const std::string& name);

}  // namespace platform
