// Opening native libraries and finding their exports. Libraries are never
// closed: they stay loaded until the process ends.
#pragma once

#include <string>

namespace platform {

using LibraryHandle = void*;

// Loads the library at `path` (UTF-8). Throws errors::OSError naming the path
// and the system's reason when it cannot be loaded.
LibraryHandle open_library(const std::string& path);

// Loads the library at `path` in the system loader's own `mode`: dlopen's
// flags elsewhere than on Windows, LoadLibraryExW's flags on Windows. Returns
// nullptr when the loader gives no library and names no reason (a mode that
// only looks for a library already loaded, RTLD_NOLOAD); otherwise fails as
// open_library does.
LibraryHandle open_library_in_mode(const std::string& path, int mode);

// The address of the export `name`, or nullptr when the library has none.
void* find_export(LibraryHandle library, const std::string& name);

// The address of the export `name`. Throws errors::AttributeLookupError,
// naming `library_name`, when the library has none.
void* require_export(LibraryHandle library, const std::string& library_name,
                     const std::string& name);

// Binds the export `name` to a function pointer of its own type.
template <typename Function>
void bind_export(LibraryHandle library, const std::string& library_name, const std::string& name,
                 Function& function) {
    function = reinterpret_cast<Function>(require_export(library, library_name, name));
}

}  // namespace platform
