#include <windows.h>

#include <cstdio>

#include "errors/call_trace.hpp"
#include "unicode/utf_conversion.hpp"

namespace errors {

std::vector<void*> capture_call_trace() {
    constexpr ULONG kMaxFrames = 62;
    void* frames[kMaxFrames];
    // Skip this function and the error constructor that called it.
    const USHORT count = ::CaptureStackBackTrace(2, kMaxFrames, frames, nullptr);
    return std::vector<void*>(frames, frames + count);
}

std::vector<std::string> describe_call_trace(const std::vector<void*>& trace) {
    std::vector<std::string> lines;
    for (void* address : trace) {
        HMODULE module = nullptr;
        std::string module_name = "?";
        if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCWSTR>(address), &module)) {
            wchar_t path[MAX_PATH];
            const DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH);
            if (length > 0)
                module_name = unicode::utf16_to_utf8(
                    std::u16string(reinterpret_cast<const char16_t*>(path), length));
        }
        char line[64];
        const auto offset =
            reinterpret_cast<const char*>(address) - reinterpret_cast<const char*>(module);
        std::snprintf(line, sizeof line, "+0x%llx", static_cast<unsigned long long>(offset));
        lines.push_back(module_name + line);
    }
    return lines;
}

}  // namespace errors
