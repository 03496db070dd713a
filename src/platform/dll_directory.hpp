// The folder in which the process looks for libraries loaded by plain name.
#pragma once

#include <string>

namespace platform {

// On Windows, SetDllDirectoryW for the whole run; elsewhere there is no
// counterpart and the call does nothing. Throws errors::OSError on failure.
void set_dll_directory(const std::string& folder);

}  // namespace platform
