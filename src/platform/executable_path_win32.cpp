#include <windows.h>

#include <vector>

#include "errors/error_kinds.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/executable_path.hpp"
#include "platform/utf8_path.hpp"

namespace platform {

std::string executable_path() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            throw errors::OSError("cannot locate the running executable: " +
                                  windows_error_text(::GetLastError()));
        // A path cut short to fit fills the buffer (length == size, with
        // ERROR_INSUFFICIENT_BUFFER): never taken; the buffer grows instead.
        if (length < buffer.size())
            return utf8_of(std::filesystem::path(std::wstring(buffer.data(), length)));
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
