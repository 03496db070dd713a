// The current user's home folder, the folder a leading "~" in a path stands for.
#pragma once

#include <string>

namespace platform {

// UTF-8 (on Windows WTF-8, platform/utf8_path.hpp). Elsewhere than on
// Windows: $HOME when it is set and not empty, else the home folder of the
// user's account entry. On Windows: %USERPROFILE%.
// Throws errors::OSError when the user has none.
std::string home_folder();

}  // namespace platform
