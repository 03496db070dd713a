#include <windows.h>

#include <vector>

#include "errors/error_kinds.hpp"
#include "platform/executable_path.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {

std::string executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw errors::OSError("cannot locate the running executable (error " +
                                  std::to_string(::GetLastError()) + ")");
        if (length < buffer.size())
            return unicode::utf16_to_utf8(
                std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), length));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
