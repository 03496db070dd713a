// Where the running executable lives.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable, UTF-8. Throws errors::OSError.
std::string executable_path();

}  // namespace platform
