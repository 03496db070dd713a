/*
 * Reads a variable through the wide-character API so any folder name comes through whole, growing
 * the buffer until the value fits.
 */
#include <windows.h>

#include <vector>

#include "platform/environment.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {

std::optional<std::filesystem::path> environment_path(const std::string& name) {
    const std::u16string wide_name = unicode::utf8_to_utf16(name);
    const auto* key = reinterpret_cast<const wchar_t*>(wide_name.c_str());
    std::vector<wchar_t> buffer(256);
    for (;;) {
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length =
            ::GetEnvironmentVariableW(key, buffer.data(), static_cast<DWORD>(buffer.size()));
        // The error was cleared before the call, so a zero length with not-found means unset; any
        // other zero is taken as an empty value.
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::filesystem::path();
        }
        // When the buffer is too small the call returns the size needed with the terminator, for
        // example 300 for a 299-character value; the loop resizes and asks again.
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(length);
    }
}

}  // namespace platform
