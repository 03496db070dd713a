#include <windows.h>

#include <cstdio>

#include "platform/standard_error.hpp"
#include "unicode/utf_conversion.hpp"

namespace platform {

void write_standard_error(std::string_view text) {
    std::fflush(stderr);
    // A message may name a path whose text holds a lone surrogate (WTF-8):
    // shown as U+FFFD, on a console and in a file alike.
    const std::string shown = unicode::displayable_utf8(text);
    HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode)) {
        const std::u16string wide = unicode::utf8_to_utf16(shown);
        const auto* next = reinterpret_cast<const wchar_t*>(wide.data());
        DWORD left = static_cast<DWORD>(wide.size());
        DWORD written = 0;
        while (left > 0 && ::WriteConsoleW(handle, next, left, &written, nullptr) && written > 0) {
            next += written;
            left -= written;
        }
        return;
    }
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    std::fflush(stderr);
}

}  // namespace platform
