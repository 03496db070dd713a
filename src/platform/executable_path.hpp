// Where the running executable lives.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable, exact: UTF-8, on Windows WTF-8
// (platform/utf8_path.hpp). Throws errors::OSError.
std::string executable_path();

}  // namespace platform
