/*
 * Points the Windows loader's search for libraries named without a path at one folder, converting
 * the UTF-8 folder to a wide path and reporting failure as errors::OSError.
 */
#include <windows.h>

#include "errors/error_kinds.hpp"
#include "platform/dll_directory.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/utf8_path.hpp"

namespace platform {

void set_dll_directory(const std::string& folder) {
    if (!::SetDllDirectoryW(path_from_utf8(folder).c_str()))
        throw errors::OSError("cannot set the DLL search directory to '" + folder +
                              "': " + windows_error_text(::GetLastError(), {folder}));
}

}  // namespace platform
