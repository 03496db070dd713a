#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include "errors/error_kinds.hpp"
#include "platform/error_text_win32.hpp"
#include "platform/file_opener.hpp"
#include "platform/utf8_path.hpp"

namespace platform {

void open_with_associated_application(const std::string& path) {
    const std::filesystem::path file = path_from_utf8(path);
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    // Returns once the shell has started the application; a failure is
    // reported to the caller rather than shown in a dialog.
    request.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    request.lpFile = file.c_str();
    request.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&request))
        throw errors::OSError("cannot open '" + path +
                              "': " + windows_error_text(::GetLastError(), {path}));
}

}  // namespace platform
