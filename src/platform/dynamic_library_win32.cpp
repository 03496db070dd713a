#include <windows.h>

#include "errors/error_kinds.hpp"
#include "platform/dynamic_library.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {
namespace {

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = unicode::utf16_to_utf8(
            std::u16string(reinterpret_cast<const char16_t*>(buffer), length));
    if (buffer != nullptr) ::LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return "[WinError " + std::to_string(code) + "] " + text;
}

}  // namespace

LibraryHandle open_library(const std::string& path) {
    const std::u16string wide = unicode::utf8_to_utf16(path);
    HMODULE module = ::LoadLibraryW(reinterpret_cast<const wchar_t*>(wide.c_str()));
    if (module == nullptr)
        throw errors::OSError("cannot load library '" + path +
                              "': " + system_message(::GetLastError()));
    return module;
}

void* find_export(LibraryHandle library, const std::string& name) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

LibraryHandle open_library_in_mode(const std::string& path, int mode) {
    const std::u16string wide = unicode::utf8_to_utf16(path);
    HMODULE module = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(wide.c_str()), nullptr,
                                      static_cast<DWORD>(mode));
    if (module == nullptr)
        throw errors::OSError("cannot load library '" + path +
                              "': " + system_message(::GetLastError()));
    return module;
}

}  // namespace platform
