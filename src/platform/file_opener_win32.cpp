#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "errors/error_kinds.hpp"
#include "platform/file_opener.hpp"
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

void open_with_associated_application(const std::string& path) {
    const std::u16string file = unicode::utf8_to_utf16(path);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // Returns once the shell has started the application; a failure is
    // reported to the caller rather than shown in a dialog.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpFile = reinterpret_cast<const wchar_t*>(file.c_str());
    request.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&request))
        throw errors::OSError(system_message(::GetLastError()) + ": '" + path + "'");
}

}  // namespace platform
