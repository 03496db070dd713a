#include <windows.h>

#include "errors/error_kinds.hpp"
#include "platform/dll_directory.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {

void set_dll_directory(const std::string& folder) {
    const std::u16string wide = unicode::utf8_to_utf16(folder);
    if (!::SetDllDirectoryW(reinterpret_cast<const wchar_t*>(wide.c_str())))
        throw errors::OSError("cannot set the DLL search directory to '" + folder + "' (error " +
                              std::to_string(::GetLastError()) + ")");
}

}  // namespace platform
